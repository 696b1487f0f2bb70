#pragma once
// What table creation changed or left out of a source table's design, said where the user of a
// run reads it: the program's log and the command-line log file.
#include <string>

namespace pelmora {

void LogSchemaNotice(const std::string& text);

}  // namespace pelmora
