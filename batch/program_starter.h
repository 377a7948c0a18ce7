// The batch runner's program starters: on the host, and the dry run that starts nothing.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "batch/batch_runner.h"
#include "host/host_process.h"

namespace zed {

class HostProgramStarter : public ProgramStarter {
 public:
  // The programs get `environment` ("NAME=value" entries, kept by the caller) when given, else this process's.
  explicit HostProgramStarter(std::ostream& errors, const std::vector<std::string>* environment = nullptr)
      : errors_(errors), environment_(environment) {}
  std::optional<int> start(const ProgramLaunch& launch) override;
  std::optional<Running> begin(const ProgramLaunch& launch) override;
  // In a copy of this process, which ends with work's exit code.
  Running beside(const std::function<int()>& work, const std::vector<int>& notItsOwn) override;
  std::optional<int> finish(const Running& running) override;

 private:
  std::ostream& errors_;
  const std::vector<std::string>* environment_;
};

// Starts nothing: reports the drive, directory and program line and what would be started.
class DryRunStarter : public ProgramStarter {
 public:
  explicit DryRunStarter(std::ostream& out) : out_(out) {}
  std::optional<int> start(const ProgramLaunch& launch) override;

 private:
  std::ostream& out_;
};

}  // namespace zed
