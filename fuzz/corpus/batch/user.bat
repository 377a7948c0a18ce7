@echo off
rem a user's batch
:top
if not exist C:\GAMES\GO.BAT goto end
cd \GAMES
call GO.BAT %1
if errorlevel 1 echo failed
D:
c:
goto end
:end
echo done
 tail