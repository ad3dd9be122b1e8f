/*
 * Applies each delivery by comparing the list's size and last text with those remembered from a
 * previous one in progress.
 */
#include "platform/consolecommand/linelist.h"

namespace chronalt::console {

void DeliveryApplier::apply(LineList& list, const LineDelivery& delivery) {
  size_t n = list.count();
  if (n == 0) {
    list.add(delivery.text);
  } else if (lastWasInProgress_ && n == lastCount_ && list.at(n - 1) == lastText_) {
    list.replaceLast(delivery.text);
  } else {
    list.add(delivery.text);
  }
  lastWasInProgress_ = delivery.inProgress;
  if (delivery.inProgress) {
    // Counted after the change, so a line just added is included.
    lastCount_ = list.count();
    lastText_ = delivery.text;
  } else {
    lastText_.clear();
  }
}

}  // namespace chronalt::console
