#include "platform/consolecommand/consoleoutput.h"

#include <utility>

#include "platform/consolecommand/localetext.h"
#include "platform/log/log.h"

namespace chronalt::console {
namespace {

constexpr log::Category lcConsole{"chronalt.console"};

}  // namespace

ConsoleOutput::ConsoleOutput(HandOver handOver, Now now, size_t maxLineBytes)
    : handOver_(std::move(handOver)), now_(std::move(now)), assembler_(maxLineBytes) {}

void ConsoleOutput::feed(std::string_view chunk) {
  assembler_.feed(chunk, batch_);
  // Comes after the assembler's feed, so the line in progress lands behind the lines completed
  // before it.
  takeLineIfDue();
  handOver();
}

std::optional<ConsoleOutput::Clock::duration> ConsoleOutput::dueIn() const {
  if (!assembler_.lineInProgressChanged()) return std::nullopt;
  if (!lineHandedOver_) return Clock::duration::zero();
  // Handed over at 100 ms and asked at 115 ms, this gives 25 ms; after 140 ms it is negative, so
  // overdue.
  return *lineHandedOver_ + kLineInProgressInterval - now_();
}

void ConsoleOutput::deliverDue() {
  takeLineIfDue();
  handOver();
}

void ConsoleOutput::finish(std::string_view lastChunk) {
  assembler_.feed(lastChunk, batch_);
  assembler_.finish(batch_);
  handOver();
  if (const size_t cut = assembler_.linesCut()) {
    lcConsole.info("%zu line(s) of the output longer than %zu bytes: shown up to there with %s",
                   cut, assembler_.maxLineBytes(), kCutMark);
  }
}

void ConsoleOutput::takeLineIfDue() {
  const std::optional<Clock::duration> wait = dueIn();
  if (!wait || *wait > Clock::duration::zero()) return;
  batch_.push_back(assembler_.takeLineInProgress());
  lineHandedOver_ = now_();
}

void ConsoleOutput::handOver() {
  if (batch_.empty()) return;
  for (LineDelivery& d : batch_) {
    d.text = decodeLocaleText(d.text, d.cut ? TextEnd::Cut : TextEnd::Whole);
    // The mark is UTF-8 already, so it is added after decoding.
    if (d.cut) d.text += kCutMark;
  }
  handOver_(batch_);
  batch_.clear();
}

}  // namespace chronalt::console
