#!/bin/sh
# The README's recipe for a locked login shell, word for word, on zed as the Debian package installs it (deb:
# /usr/bin/zed) or as cmake --install does (install: /usr/local/bin/zed), in a mount namespace of its own where
# /etc, /usr (or /usr/local), /home and /root are overlays or scratch file systems: the machine's own are not
# touched. Then the user it locks: su gives them the menu and runs no command line, zed is not in /etc/shells,
# nothing in their home is root's, and leaving the menu says nothing that does not concern them.
#   deploy_test.sh BUILD-DIRECTORY deb|install      (exit 77, skipped, where root or a tool it needs is missing)
set -eu
build=$1
mode=$2
readme=$(dirname "$0")/../README.md
if [ "$(id -u)" != 0 ]; then
  echo "skipped: needs root (a mount namespace, an account made for the test)"
  exit 77
fi
for tool in unshare tmux su useradd usermod cpack dpkg-deb; do
  if ! command -v $tool >/dev/null 2>&1; then
    echo "skipped: no $tool here"
    exit 77
  fi
done
if [ -z "${ZED_DEPLOY_NAMESPACE:-}" ]; then
  ZED_DEPLOY_NAMESPACE=1 exec unshare --mount --propagation private sh "$0" "$@"
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zed-deploy.XXXXXX")
mount -t tmpfs -o mode=700 tmpfs "$scratch"
# The scratch file system goes with the namespace; the directory it was mounted on is taken away.
leave() {
  for s in "zed-deploy-$$" "zed-deploy-ssh-$$"; do tmux -L "$s" kill-server 2>/dev/null || true; done
  [ ! -s "$scratch/sshd.pid" ] || kill "$(cat "$scratch/sshd.pid")" 2>/dev/null || true
  cd /
  umount -l "$scratch" 2>/dev/null && rmdir "$scratch" 2>/dev/null || true
}
trap leave EXIT
overlay() {
  mkdir -p "$scratch/$2/upper" "$scratch/$2/work"
  mount -t overlay overlay -o "lowerdir=$1,upperdir=$scratch/$2/upper,workdir=$scratch/$2/work" "$1"
}
status=0
fail() { echo "$*"; status=1; }

overlay /etc etc
mount -t tmpfs -o mode=755 tmpfs /home
# The tree and its build may lie in root's home (a clone in /root): they stay in sight in the scratch home.
tree=$(cd "$(dirname "$0")/.." && pwd) built=$(cd "$build" && pwd)
mkdir "$scratch/root-before"
mount --bind /root "$scratch/root-before"
mount -t tmpfs -o mode=700 tmpfs /root
for dir in "$tree" "$built"; do
  case $dir in
    /root/*)
      top=${dir#/root/}
      top=${top%%/*}
      [ -d "/root/$top" ] || { mkdir "/root/$top" && mount --bind "$scratch/root-before/$top" "/root/$top"; }
      ;;
  esac
done
export HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
case $mode in
  deb)
    (cd "$build" && cpack -G DEB -B "$scratch/out") >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; exit 1; }
    dpkg-deb -x "$scratch"/out/zed_*.deb "$scratch/package"
    overlay /usr usr
    cp -a "$scratch/package/usr/." /usr/
    expected=/usr/bin/zed
    ;;
  install)
    manifest=$build/install_manifest.txt
    [ ! -e "$manifest" ] || cp -p "$manifest" "$scratch/kept-manifest"
    overlay /usr/local usr-local
    cmake --install "$build" --prefix /usr/local >/dev/null
    if [ -e "$scratch/kept-manifest" ]; then cp -p "$scratch/kept-manifest" "$manifest"; else rm -f "$manifest"; fi
    expected=/usr/local/bin/zed
    ;;
  *) echo "deb or install, not $mode"; exit 2 ;;
esac
[ "$(command -v zed)" = "$expected" ] || fail "zed is $(command -v zed), not $expected"
useradd -m -s /bin/bash op

# The recipe: the two shell blocks of the README's locked menu section, as they stand.
awk '/^## A locked menu for operators/ { on = 1 } /^## / && !/locked menu/ { on = 0 }
     on && /^```sh$/ { block = 1; next } block && /^```$/ { block = 0; next } block { print }' "$readme" \
  >"$scratch/recipe.sh"
grep -q 'usermod -s' "$scratch/recipe.sh" || { echo "no recipe found in README.md"; exit 1; }
mkdir -p /etc/ssh
# sshd's privilege separation directory, for sshd -t and the server below.
mount -t tmpfs -o mode=755 tmpfs /run
mkdir -p /run/sshd
if ! sh -eu "$scratch/recipe.sh" >"$scratch/recipe.log" 2>&1; then
  cat "$scratch/recipe.log"
  echo "the recipe failed"
  exit 1
fi
[ "$(getent passwd op | cut -d: -f7)" = "$expected" ] || fail "op's shell is $(getent passwd op | cut -d: -f7)"
grep -qx "$expected" /etc/shells && fail "zed was put in /etc/shells"
tail -4 /etc/ssh/sshd_config | grep -qx "    ForceCommand $expected" || fail "no ForceCommand $expected for op"
if command -v sshd >/dev/null 2>&1 && [ -e /etc/ssh/ssh_host_ed25519_key ]; then
  sshd -t || fail "sshd -t refuses the configuration with the recipe's block"
fi

# A command line, also an empty argument before a switch, is refused by zed itself, with exit status 1.
for words in "-c id" "-- '' /N"; do
  out=$(eval "su - op $words" 2>&1) && fail "su - op $words ran: $out"
  case $out in *"zed: this menu is locked: "*) ;; *) fail "su - op $words: $out" ;; esac
done

# The menu, as op logs in: an item of the example runs, ESC ends the session, and what is said then is
# only what concerns op.
t="tmux -L zed-deploy-$$ -f /dev/null"
$t new-session -d -x 80 -y 25 -e TERM=xterm "su - op; echo SU-EXIT \$?; sleep 600"
waitfor() {
  i=0
  while [ $i -lt 100 ]; do
    $t capture-pane -p -t 0 | grep -qF "$1" && return 0
    sleep 0.1
    i=$((i + 1))
  done
  return 1
}
waitfor "Disk space" || fail "no menu for op: $($t capture-pane -p -t 0)"
$t send-keys -t 0 Enter
waitfor "Press space bar to return to menu." || fail "the item did not run: $($t capture-pane -p -t 0)"
$t send-keys -t 0 Space
waitfor "Disk space" || fail "no menu after the item: $($t capture-pane -p -t 0)"
$t send-keys -t 0 Escape
waitfor "SU-EXIT 0" || fail "the session did not end: $($t capture-pane -p -t 0)"
$t capture-pane -p -t 0 | grep -F "zed:" && fail "zed said something at the end of op's session"

# Why zed is not to be in /etc/shells: another user who knows op's password asks su for a shell of their
# choice. For an account whose shell is not listed there su keeps op's shell, zed, which refuses the
# command line; listed, su would give them bash.
useradd -m -s /bin/bash ann
echo 'op:Op-pass-1' | chpasswd
asAnn() {
  $t new-window -d -n "$1" "su - ann -c \"su -s /bin/bash op -c 'echo escaped \\\$(id -u)'\"; echo $1-EXIT \$?; sleep 600"
  i=0
  until $t capture-pane -p -t ":$1" | grep -q "Password:"; do
    sleep 0.1
    i=$((i + 1))
    [ $i -lt 100 ] || return 1
  done
  $t send-keys -t ":$1" 'Op-pass-1' Enter
  i=0
  until $t capture-pane -p -t ":$1" | grep -q "$1-EXIT"; do
    sleep 0.1
    i=$((i + 1))
    [ $i -lt 100 ] || return 1
  done
  $t capture-pane -p -t ":$1"
}
unlisted=$(asAnn unlisted) || fail "su as ann did not end: $unlisted"
case $unlisted in *"this menu is locked: it runs no command line"*) ;; *) fail "su -s as ann, zed unlisted: $unlisted" ;; esac
case $unlisted in *"escaped $(id -u op)"*) fail "su -s as ann gave a shell: $unlisted" ;; esac
cp /etc/shells "$scratch/shells"
echo "$expected" >>/etc/shells
listed=$(asAnn listed) || fail "su as ann did not end: $listed"
case $listed in *"escaped $(id -u op)"*) ;; *) fail "listed in /etc/shells, su -s did not give bash: $listed" ;; esac
cp "$scratch/shells" /etc/shells

owned=$(find /home/op -user root)
[ -z "$owned" ] || fail "root's files in op's home: $owned"

# A real sshd on the loopback, with the system's configuration and the recipe's block at its end: op gets
# the menu, and no command line, sftp or forwarding.
if ! command -v sshd >/dev/null 2>&1 || ! command -v ssh >/dev/null 2>&1 || ! command -v sftp >/dev/null 2>&1; then
  echo "no sshd or ssh client here: the ssh part is left out (scripts/install-deps installs openssh-server)"
  exit $status
fi
mkdir -p /root/.ssh
ssh-keygen -q -t ed25519 -N '' -f "$scratch/hostkey"
ssh-keygen -q -t ed25519 -N '' -f /root/.ssh/id_ed25519
install -d -o op -g op -m 700 /home/op/.ssh
install -o op -g op -m 600 /root/.ssh/id_ed25519.pub /home/op/.ssh/authorized_keys
port=$((20000 + $$ % 20000))
"$(command -v sshd)" -o ListenAddress=127.0.0.1 -o Port=$port -o HostKey="$scratch/hostkey" \
  -o PidFile="$scratch/sshd.pid" -o LogLevel=ERROR -E "$scratch/sshd.log"
i=0
while [ ! -s "$scratch/sshd.pid" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
ssh="ssh -p $port -o BatchMode=yes -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR"
# ssh host cmd: the command, in SSH_ORIGINAL_COMMAND, is refused by zed.
out=$($ssh op@127.0.0.1 'touch /home/op/escaped; id' 2>&1) && fail "ssh host cmd ran: $out"
case $out in *"zed: this menu is locked: it runs no command line ('touch /home/op/escaped; id' asked through ssh)"*) ;;
  *) fail "ssh host cmd: $out" ;; esac
[ ! -e /home/op/escaped ] || fail "ssh host cmd ran"
# sftp: the subsystem gets zed too, which refuses it.
echo ls | sftp -b - -P $port -o BatchMode=yes -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null \
  op@127.0.0.1 >"$scratch/sftp.log" 2>&1 && fail "sftp ran: $(cat "$scratch/sftp.log")"
# Forwarding: a remote port forward and a stdio forward are refused by the block's DisableForwarding.
$ssh -o ExitOnForwardFailure=yes -N -R 127.0.0.1:0:127.0.0.1:$port op@127.0.0.1 >"$scratch/forward.log" 2>&1 &&
  fail "a remote forward was allowed"
grep -q "remote port forwarding failed" "$scratch/forward.log" || fail "remote forward: $(cat "$scratch/forward.log")"
$ssh -W 127.0.0.1:$port op@127.0.0.1 </dev/null >"$scratch/stdio.log" 2>&1 && fail "a stdio forward was allowed"
grep -q "forwarding failed\|administratively prohibited" "$scratch/stdio.log" ||
  fail "stdio forward: $(cat "$scratch/stdio.log")"
# An interactive login: the menu, and ESC ends the session.
t="tmux -L zed-deploy-ssh-$$ -f /dev/null"
$t new-session -d -x 80 -y 25 -e TERM=xterm "$ssh -tt op@127.0.0.1; echo SSH-EXIT \$?; sleep 600"
waitfor "Disk space" || fail "no menu over ssh: $($t capture-pane -p -t 0)"
$t send-keys -t 0 Escape
waitfor "SSH-EXIT 0" || fail "the ssh session did not end: $($t capture-pane -p -t 0)"
exit $status
