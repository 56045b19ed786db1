// Result of an operation that can fail, with enough context to report it.
#pragma once

#include <memory>
#include <string>
#include <utility>

namespace quern {

class [[nodiscard]] Status {
 public:
  enum class Code { Ok, NotFound, Busy, DiskFull, IoError, Corruption, Unsupported, Invalid };

  // An ok status is a code and a null pointer, cheap to build, test and drop:
  // ok statuses are returned in the inner loops. Only a failure has its
  // details (and copies them with it).
  Status() noexcept = default;
  Status(const Status& other)
      : code_(other.code_), osError_(other.osError_), detail_(other.detail_ ? new Detail(*other.detail_) : nullptr) {}
  Status(Status&&) noexcept = default;
  Status& operator=(const Status& other) { return *this = Status(other); }
  Status& operator=(Status&&) noexcept = default;
  ~Status() = default;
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
  const std::string& file() const { return detail_ ? detail_->file : kNone; }
  int osError() const { return osError_; }  // errno of the host call, 0 when none
  const std::string& what() const { return detail_ ? detail_->what : kNone; }
  // The DOS error code that the system's error value carries for this status.
  int dosError() const;
  // Drops the status on purpose; the call site says why nothing more is needed.
  void ignore() const {}

 private:
  struct Detail {
    std::string file;
    std::string what;
  };
  Status(Code code, std::string file, int osError, std::string what)
      : code_(code), osError_(osError), detail_(new Detail{std::move(file), std::move(what)}) {}
  static inline const std::string kNone;
  Code code_ = Code::Ok;
  int osError_ = 0;
  std::unique_ptr<Detail> detail_;
};

}  // namespace quern
