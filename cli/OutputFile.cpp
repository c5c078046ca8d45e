#include "cli/OutputFile.h"

namespace ocli {

void guardOutputsAgainstSignals() {}

}  // namespace ocli
