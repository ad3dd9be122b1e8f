#pragma once
// The line list that receives a command's output (the memo's lines in the
// window), and the rules by which deliveries change it.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/consolecommand/lineassembler.h"

namespace chronalt::console {

// Texts are UTF-8 and hold no line ends. count() is 0 for an empty list (an
// empty memo has no lines). at() gives back a line exactly as it was added or
// replaced: that is how a run recognises its own line in progress. Only the
// thread that owns the list calls these.
class LineList {
 public:
  virtual ~LineList() = default;
  virtual size_t count() const = 0;
  virtual std::string at(size_t index) const = 0;
  virtual void add(const std::string& text) = 0;
  // Replaces the text of the last line; the list is not empty.
  virtual void replaceLast(const std::string& text) = 0;
  virtual void clear() = 0;
  // Brackets a batch of changes, so a view repaints once per batch.
  virtual void beginUpdate() {}
  virtual void endUpdate() {}
};

// A plain list in memory.
class VectorLineList : public LineList {
 public:
  size_t count() const override { return lines_.size(); }
  std::string at(size_t index) const override { return lines_.at(index); }
  void add(const std::string& text) override { lines_.push_back(text); }
  void replaceLast(const std::string& text) override { lines_.back() = text; }
  void clear() override { lines_.clear(); }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

// Applies the deliveries of one run to a list, in order:
//  - when the list has no lines, the text becomes its first line;
//  - otherwise, when the previous delivery of this run was a line in progress
//    and that line is still the list's last line, the text replaces it;
//  - otherwise the text is added as a new last line.
// "Still the last line" guards the list being changed by someone else in
// between (the memo emptied and refilled by a second run, or edited by the
// user): their last line is never overwritten.
class DeliveryApplier {
 public:
  void apply(LineList& list, const LineDelivery& delivery);

 private:
  bool lastWasInProgress_ = false;
  size_t lastCount_ = 0;  // list size right after the last in-progress delivery
  std::string lastText_;  // its text
};

}  // namespace chronalt::console
