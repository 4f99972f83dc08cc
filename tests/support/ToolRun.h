// Runs the command-line tools of tools/ as a user does, from a test that sits
// in the build tree beside them.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace toolrun {

// The tool's path in the build tree (tests/ and tools/ are siblings).
inline std::string ToolPath(const std::string& Name) {
  std::array<char, 4096> buf{};
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return Name;
  const std::string exe(buf.data(), size_t(n));
  return exe.substr(0, exe.rfind('/')) + "/../tools/" + Name;
}

inline bool ToolBuilt(const std::string& Name) { return access(ToolPath(Name).c_str(), X_OK) == 0; }

inline int ExitCode(int Status) { return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1; }

// Runs the tool with Args (shell words, quoted by the caller); answers standard
// output and standard error together and sets Code to the exit code.
inline std::string RunTool(const std::string& Name, const std::string& Args, int& Code) {
  const std::string cmd = "'" + ToolPath(Name) + "' " + Args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  std::array<char, 512> buf;
  while (p && fgets(buf.data(), buf.size(), p)) out += buf.data();
  Code = p ? ExitCode(pclose(p)) : -1;
  return out;
}

inline std::string Slurp(const std::string& Path) {
  std::ifstream in(Path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct TRunResult {
  int Code = -1;
  std::string Out, Err;
};

// Runs the tool with Args, its standard output and standard error kept apart in
// the files Scratch.out and Scratch.err.
inline TRunResult RunToolApart(const std::string& Name, const std::string& Args, const std::string& Scratch) {
  const std::string out = Scratch + ".out", err = Scratch + ".err";
  const std::string cmd = "'" + ToolPath(Name) + "' " + Args + " >'" + out + "' 2>'" + err + "'";
  TRunResult r;
  r.Code = ExitCode(std::system(cmd.c_str()));
  r.Out = Slurp(out);
  r.Err = Slurp(err);
  return r;
}

}  // namespace toolrun
