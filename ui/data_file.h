#pragma once

#include <string>

#include "catalogue/data_file.h"

namespace hn::ui {

// The folder list to use at `where`, moving a former list in. Says so once in a message box, or
// why the list had to stay where it was.
std::string ChooseDataFile(const hn::DataFileLocation& where);

}  // namespace hn::ui
