#pragma once
// A time-service verb run by the privileged helper, as the output source of
// a console command: the helper's stream of the verb's output in place of a
// child's pipe. Killing asks the helper to end the verb.

#include <memory>

#include "helperclient.h"
#include "outputsource.h"

namespace chronalt::privileged {

std::unique_ptr<console::OutputSource> verbStreamSource(std::shared_ptr<VerbStream> stream);

}  // namespace chronalt::privileged
