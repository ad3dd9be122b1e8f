#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/api/windows.h"
#include "platform/consolecommand/childprocess.h"
#include "platform/rtl/sysutils.h"
#include "platform/threads/mutex.h"

namespace chronalt::console {
namespace {

// What a pipe's buffer holds at most, and so what one read takes.
constexpr DWORD kPipeBytes = 65536;

[[noreturn]] void throwLastError(const char* what) {
  throw Exception(Format("%s failed with error %lu", what, GetLastError()));
}

// A kernel handle of ours, closed when it goes.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  ~Handle() { reset(); }
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  void reset() {
    if (handle_ != nullptr) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

// Handles a child inherits are made, and handed to CreateProcessW, one run at
// a time: where the system cannot list a child's handles, a child started
// meanwhile by another run would inherit them too, and hold that run's pipe
// open.
chronalt::threads::Mutex inheritableHandles;

// The child's output pipe: our end reads overlapped, so that a read can wait
// for the child's end or a time limit too (an anonymous pipe cannot); the
// child's end is an ordinary inheritable handle. A name of this process's
// own, one instance, opened at once: nobody else connects to it.
struct OutputPipe {
  Handle ours;
  Handle childs;

  void open() {
    static std::atomic<unsigned> serial{0};
    const std::basic_string<WCHAR> name = api::ToWide(
        Format("\\\\.\\pipe\\chronalt-console-%lu-%u", GetCurrentProcessId(), serial.fetch_add(1)));
    ours = Handle(CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 0, kPipeBytes, 0, nullptr));
    if (!ours) throwLastError("CreateNamedPipeW");
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    childs = Handle(CreateFileW(name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, &inherited,
                                OPEN_EXISTING, 0, nullptr));
    if (!childs) throwLastError("CreateFileW");
  }
};

// The child's input: a pipe never written to; our end stays open until the
// source goes, so a read of the child's waits.
struct InputPipe {
  Handle ours;
  Handle childs;

  void open() {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, &inherited, 0)) throwLastError("CreatePipe");
    childs = Handle(read);
    ours = Handle(write);
    SetHandleInformation(write, HANDLE_FLAG_INHERIT, 0);
  }
};

// Windows Vista and later give a child only the handles listed for it, as
// their interface is documented; looked up, as Windows XP lacks it (there the
// child gets every inheritable handle of the process).
constexpr DWORD kExtendedStartupInfoPresent = 0x00080000;
constexpr DWORD_PTR kHandleListAttribute = 0x00020002;
struct StartupInfoEx {
  STARTUPINFOW StartupInfo;
  void* lpAttributeList;
};
using InitializeAttributeListFn = BOOL(WINAPI*)(void*, DWORD, DWORD, SIZE_T*);
using UpdateAttributeFn = BOOL(WINAPI*)(void*, DWORD, DWORD_PTR, void*, SIZE_T, void*, SIZE_T*);
using DeleteAttributeListFn = void(WINAPI*)(void*);

// The list of the handles a child inherits, where the system has such lists.
class InheritedHandles {
 public:
  explicit InheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const auto initialize =
        api::ProcAddress<InitializeAttributeListFn>(kernel, "InitializeProcThreadAttributeList");
    const auto update = api::ProcAddress<UpdateAttributeFn>(kernel, "UpdateProcThreadAttribute");
    delete_ = api::ProcAddress<DeleteAttributeListFn>(kernel, "DeleteProcThreadAttributeList");
    if (!initialize || !update || !delete_) return;
    SIZE_T size = 0;
    initialize(nullptr, 1, 0, &size);
    storage_.resize(size);
    if (!initialize(storage_.data(), 1, 0, &size)) return;
    if (!update(storage_.data(), 0, kHandleListAttribute, handles_.data(),
                handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      delete_(storage_.data());
      return;
    }
    list_ = storage_.data();
  }
  ~InheritedHandles() {
    if (list_ != nullptr) delete_(list_);
  }
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;

  // Null where the system has no such lists.
  void* list() const { return list_; }

 private:
  std::vector<HANDLE> handles_;  // the list points into it
  std::vector<char> storage_;
  DeleteAttributeListFn delete_ = nullptr;
  void* list_ = nullptr;
};

bool programNotFound(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_NAME || error == ERROR_BAD_PATHNAME;
}

// The process and job handles are guarded by the mutex because the calling
// thread may kill the child; the pipes and the read are the worker's alone.
class ChildProcess : public OutputSource {
 public:
  explicit ChildProcess(std::string commandLine) : commandLine_(std::move(commandLine)) {}

  ~ChildProcess() override { kill(); }

  bool start(uint32_t& exitCode) override {
    readDone_ = Handle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!readDone_) throwLastError("CreateEventW");
    buffer_.resize(kPipeBytes);
    return launch(exitCode);
  }

  ReadResult read(std::string& chunk, std::optional<std::chrono::milliseconds> limit) override {
    chunk.clear();
    const DWORD timeout =
        limit ? static_cast<DWORD>(std::clamp<int64_t>(limit->count(), 0, INFINITE - 1)) : INFINITE;
    while (!childEnded_) {
      if (!readPending_ && pipeOpen_) issueRead();
      const HANDLE waits[2] = {process_.get(), readDone_.get()};
      const DWORD woken = WaitForMultipleObjects(readPending_ ? 2 : 1, waits, FALSE, timeout);
      if (woken == WAIT_TIMEOUT) return ReadResult::TimedOut;
      if (woken == WAIT_FAILED) throwLastError("WaitForMultipleObjects");
      if (woken == WAIT_OBJECT_0 + 1 && takeRead(chunk, FALSE)) takeWaiting(chunk);
      childEnded_ = WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0;
      // A chunk read as the child ended still comes before the last one.
      if (!chunk.empty()) return ReadResult::Output;
    }
    // The last chunk: what the child wrote before it ended (descendants
    // that still hold the pipe are not waited for).
    cancelRead(chunk);
    takeWaiting(chunk);
    return ReadResult::Ended;
  }

  uint32_t finish() override {
    std::string dropped;
    cancelRead(dropped);
    std::lock_guard lock(mutex_);
    if (!process_) return 0;
    WaitForSingleObject(process_.get(), INFINITE);
    finished_ = true;
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    return code;
  }

  // Only while the child's end has not been seen: what it left running
  // afterwards is no longer the run's.
  void kill() noexcept override {
    std::lock_guard lock(mutex_);
    killRequested_ = true;
    if (!process_ || finished_) return;
    // The job holds whatever the child started; without one, the child alone.
    if (!job_ || !TerminateJobObject(job_.get(), kKilledExitCode))
      TerminateProcess(process_.get(), kKilledExitCode);
  }

 private:
  // Starts the child suspended, puts it in a job of its own and lets it run.
  bool launch(uint32_t& exitCode) {
    std::lock_guard inheriting(inheritableHandles);
    output_.open();
    input_.open();
    const InheritedHandles inherited({input_.childs.get(), output_.childs.get()});
    StartupInfoEx startup{};
    startup.StartupInfo.cb = inherited.list() ? sizeof startup : sizeof startup.StartupInfo;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.StartupInfo.wShowWindow = SW_HIDE;
    startup.StartupInfo.hStdInput = input_.childs.get();
    startup.StartupInfo.hStdOutput = output_.childs.get();
    startup.StartupInfo.hStdError = output_.childs.get();
    startup.lpAttributeList = inherited.list();
    // CreateProcessW may write into the command line it is given.
    std::basic_string<WCHAR> commandLine = api::ToWide(commandLine_);
    PROCESS_INFORMATION started{};
    const DWORD flags = CREATE_NEW_CONSOLE | NORMAL_PRIORITY_CLASS | CREATE_SUSPENDED |
                        (inherited.list() ? kExtendedStartupInfoPresent : 0);
    const BOOL created = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, flags,
                                        nullptr, nullptr, &startup.StartupInfo, &started);
    const DWORD error = GetLastError();
    // Only the child may hold its ends, so the output pipe ends with it.
    output_.childs.reset();
    input_.childs.reset();
    if (!created) {
      exitCode = programNotFound(error) ? 127 : 126;
      return false;
    }
    const Handle thread(started.hThread);
    std::lock_guard lock(mutex_);
    process_ = Handle(started.hProcess);
    job_ = Handle(CreateJobObjectW(nullptr, nullptr));
    // A process already in a job cannot join another before Windows 8.
    if (job_ && !AssignProcessToJobObject(job_.get(), process_.get())) job_.reset();
    if (killRequested_) {
      TerminateProcess(process_.get(), kKilledExitCode);
    } else {
      ResumeThread(thread.get());
    }
    return true;
  }

  // Issues the read a wait watches; notes the end of the pipe instead.
  void issueRead() {
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = readDone_.get();
    if (ReadFile(output_.ours.get(), buffer_.data(), kPipeBytes, nullptr, &overlapped_) ||
        GetLastError() == ERROR_IO_PENDING) {
      readPending_ = true;
      return;
    }
    if (GetLastError() != ERROR_BROKEN_PIPE) throwLastError("ReadFile");
    pipeOpen_ = false;
  }

  // Appends the pending read's bytes once it has completed (`wait`: waits
  // for that); false while it has not.
  bool takeRead(std::string& chunk, BOOL wait) {
    DWORD got = 0;
    if (GetOverlappedResult(output_.ours.get(), &overlapped_, &got, wait)) {
      readPending_ = false;
      chunk.append(buffer_.data(), got);
      return true;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_IO_INCOMPLETE) return false;
    readPending_ = false;
    if (error == ERROR_BROKEN_PIPE) {
      pipeOpen_ = false;
    } else if (error != ERROR_OPERATION_ABORTED) {
      throwLastError("ReadFile");
    }
    return true;
  }

  // Appends what the pipe holds now (a writer's later bytes wait for the
  // next chunk).
  void takeWaiting(std::string& chunk) {
    DWORD waiting = 0;
    if (!pipeOpen_ || !PeekNamedPipe(output_.ours.get(), nullptr, 0, nullptr, &waiting, nullptr))
      return;
    while (waiting > 0 && pipeOpen_) {
      const size_t before = chunk.size();
      issueRead();
      // The bytes are there: the read does not wait for more.
      if (readPending_) takeRead(chunk, TRUE);
      const size_t got = chunk.size() - before;
      if (got == 0) return;
      waiting -= static_cast<DWORD>(std::min<size_t>(waiting, got));
    }
  }

  // Ends the pending read, keeping what it got. Cancels what this thread
  // issued: the worker's read.
  void cancelRead(std::string& chunk) {
    if (!readPending_) return;
    CancelIo(output_.ours.get());
    takeRead(chunk, TRUE);
  }

  const std::string commandLine_;
  OutputPipe output_;
  InputPipe input_;  // never written to; its write end stays open until the source goes
  Handle readDone_;
  OVERLAPPED overlapped_{};
  std::vector<char> buffer_;
  bool readPending_ = false;
  bool pipeOpen_ = true;
  bool childEnded_ = false;

  chronalt::threads::Mutex mutex_;
  Handle process_;
  Handle job_;
  bool finished_ = false;
  bool killRequested_ = false;
};

}  // namespace

std::unique_ptr<OutputSource> childProcessSource(std::string commandLine) {
  return std::make_unique<ChildProcess>(std::move(commandLine));
}

}  // namespace chronalt::console
