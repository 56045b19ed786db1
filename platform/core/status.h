// Result of an operation that can fail, with enough context to report it.
#pragma once

#include <string>
#include <utility>

namespace quern {

class [[nodiscard]] Status {
 public:
  enum class Code { Ok, NotFound, Busy, DiskFull, IoError, Corruption, Unsupported, Invalid };

  // Written out so that an ok status is built member by member, without first
  // zeroing the whole object: ok statuses are returned in the inner loops.
  Status() noexcept {}
  static Status ok() { return {}; }
  static Status notFound(std::string file, int osError = 0) { return {Code::NotFound, std::move(file), osError, ""}; }
  static Status busy(std::string file, int osError = 0) { return {Code::Busy, std::move(file), osError, ""}; }
  static Status diskFull(std::string file, int osError = 0) { return {Code::DiskFull, std::move(file), osError, ""}; }
  static Status ioError(std::string file, int osError, std::string what = "") {
    return {Code::IoError, std::move(file), osError, std::move(what)};
  }
  static Status corruption(std::string file, std::string what) {
    return {Code::Corruption, std::move(file), 0, std::move(what)};
  }
  static Status unsupported(std::string file, std::string what) {
    return {Code::Unsupported, std::move(file), 0, std::move(what)};
  }
  static Status invalid(std::string file, std::string what) {
    return {Code::Invalid, std::move(file), 0, std::move(what)};
  }

  bool isOk() const { return code_ == Code::Ok; }
  explicit operator bool() const { return isOk(); }
  Code code() const { return code_; }
  const std::string& file() const { return file_; }
  int osError() const { return osError_; }  // errno of the host call, 0 when none
  const std::string& what() const { return what_; }
  // The DOS error code that the system's error value carries for this status.
  int dosError() const;
  // Drops the status on purpose; the call site says why nothing more is needed.
  void ignore() const {}

 private:
  Status(Code code, std::string file, int osError, std::string what)
      : code_(code), file_(std::move(file)), osError_(osError), what_(std::move(what)) {}
  Code code_ = Code::Ok;
  std::string file_;
  int osError_ = 0;
  std::string what_;
};

}  // namespace quern
