#pragma once
// The one grammar of the project's command lines: how a command line becomes
// the argument vector of a child process started without a shell (a repair
// step's console command, a launch of the desktop's settings).
//
// Rules:
//  - Blanks (space, tab, CR, LF, VT, FF) outside double quotes separate
//    arguments; runs of them count as one separator.
//  - A double quote starts or ends a quoted part and is itself removed; blanks
//    inside a quoted part belong to the argument. `""` gives an empty
//    argument; `a"b c"d` is the one argument `ab cd`.
//  - A backslash escapes only a double quote or a backslash, inside and
//    outside quotes: `\"` is a literal quote, `\\` a literal backslash.
//    Before any other character the backslash is an ordinary character, so
//    `C:\dir\x` and `a\b` stay as written.
//  - A quote left open runs to the end of the line.
//  - Nothing else is special: no variables, globbing, redirection or pipes.

#include <string>
#include <string_view>
#include <vector>

namespace chronalt::commandline {

std::vector<std::string> splitCommandLine(std::string_view commandLine);

}  // namespace chronalt::commandline
