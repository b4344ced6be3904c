// Splitting the process's command line into arguments, by the launcher's own
// rules (not those of the C runtime or of CommandLineToArgvW). Examples, with
// each argument in brackets (in -> out):
//
//   a b              -> [a] [b]
//   "a b" c          -> [a b] [c]
//   a"b c"d          -> [ab cd]      quoted and plain pieces that touch make one argument
//   a""b             -> [ab]
//   "" a             -> [a]          a quote pair is dropped where an argument begins
//   a "" b           -> [a] [b]
//   a "              -> [a]          a lone quote last reads as the empty argument: the end
//   a "<space>       -> [a] [ ]      an open quote runs to the end of the line
//   " x y            -> [ x y]
//   "C:\dir\" x      -> [C:\dir\] [x]  backslash is an ordinary character
//   a\"b c"          -> [a\b c]
//   a<TAB>b<0x1F>c   -> [a] [b] [c]  bytes 0x01-0x20 separate
//   !a b!c           -> [!a] [b!c]   0x21, just above them, is ordinary
//   a<0x7F>b<0xA0>c  -> [a<0x7F>b<0xA0>c]  0x7F and 0x80-0xFF are ordinary
//
// Characters are stepped with CharNextA, so in a double-byte code page a trail
// byte that happens to equal a quote, a space or a backslash is part of its
// character and nothing more. The first token is the program name and is
// skipped; ArgumentAt(0) is the module path instead.
#pragma once

#include <cstddef>

#include "platform/text.h"

struct ArgumentRead {
  Text argument;
  // Where reading stopped: on the whitespace after the argument, or on the NUL.
  const char* stop;
};

struct ArgumentCopy {
  // Where reading stopped, as ArgumentRead::stop.
  const char* stop;
  // The bytes copied.
  std::size_t length;
};

// Reads one argument starting at `position` in a NUL-terminated line and
// copies its bytes to `out`, in one pass; `out` must have room for
// strlen(position) bytes, which the argument never exceeds. Nothing is copied
// only when reading reached the end of the line.
ArgumentCopy CopyArgument(const char* position, char* out);

// Reads past one argument, keeping nothing, and returns where reading stopped:
// the program name.
const char* SkipArgument(const char* position);

// The same as CopyArgument, as a string of its own. The argument is empty
// only when reading reached the end of the line.
ArgumentRead NextArgument(const char* position);

// The tokeniser by index, in argument_index.cpp, which the tests, the fuzzer
// and the benchmark link and the launcher does not.
//
// The number of arguments after the program name, up to the first empty one.
int ArgumentCount();

// 0: the module path as GetModuleFileNameA reports it. 1 and up: that argument
// after the program name. Anything else: the empty string. Rescans the line.
Text ArgumentAt(int index);
