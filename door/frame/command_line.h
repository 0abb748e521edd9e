#pragma once
// The door's command line: /D<path> names the drop file or its directory
// (taken whole), /N<node> the node (1..255), whose DORINFOn.DEF is then the
// only drop file read; '-' works like '/'. No arguments means node 1.

// 1 when the command line is acceptable.
extern int valid;
// The node number from /N.
extern int node_on;
// The argument that made the command line invalid, or nullptr.
extern const char* wrong_arg;

// What the first argument asks for instead of a visit: --help (or -h, /?),
// --version, or none of them.
enum class info_request { none, help, version };
info_request wanted_info(int argc, char** argv);
// The door's usage text, for --help.
extern const char* const kUsage;

// Parses one switch argument (it begins with '/' or '-'); returns the new
// value of `valid` and stores it there.
int parsecom(const char* arg);
// Reads the whole command line and returns `valid`.
int read_command_line(int argc, char** argv);
