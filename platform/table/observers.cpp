/*
 * Supplies the default warning sink, one shared static object that hands lines to writeNote.
 */
#include "platform/table/observers.h"

#include "platform/core/errors.h"

namespace quern {

WarningSink& errorOutputWarnings() {
  struct ErrorOutput final : WarningSink {
    void warn(const std::string& line) override { writeNote(line); }
  };
  static ErrorOutput sink;
  return sink;
}

}  // namespace quern
