#include "platform/win/sound.h"

#include <canberra.h>
#include <dlfcn.h>

#include <QFile>
#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/log/log.h"

namespace chronalt::sound {
namespace {

// The desktop theme's event sound played when a file cannot be.
constexpr char kWarningEventId[] = "dialog-warning";
// The library that plays them, by its name in the system (its ABI version).
constexpr char kCanberraLibrary[] = "libcanberra.so.0";

// libcanberra may wait for the sound server or the device while it starts a
// sound, so the window's thread only queues the file; one background thread
// plays them. It lives until the process ends and is never joined: a play
// stuck in a device must not hold up the program's exit.
class BackgroundPlayer {
 public:
  static BackgroundPlayer& instance() {
    static auto* player = new BackgroundPlayer;
    return *player;
  }

  void enqueue(std::string file) {
    {
      std::lock_guard lock(mutex_);
      files_.push_back(std::move(file));
    }
    wake_.notify_one();
  }

 private:
  BackgroundPlayer() {
    std::thread([this] { run(); }).detach();
  }

  [[noreturn]] void run() {
    for (;;) {
      std::string file;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !files_.empty(); });
        file = std::move(files_.front());
        files_.pop_front();
      }
      playFileOrWarning(file);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::string> files_;
};

constexpr log::Category lcSound{"chronalt.sound"};

// libcanberra and what it brings in (vorbis, ogg, tdb, ltdl...), loaded by
// the first sound rather than with the program, which may never play one.
struct Canberra {
  decltype(&ca_context_create) create = nullptr;
  decltype(&ca_context_change_props) changeProps = nullptr;
  decltype(&ca_context_play) play = nullptr;
};

template <typename Fn>
bool bind(void* library, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(dlsym(library, name));
  return fn != nullptr;
}

// Never unloaded: a sound may still be playing when the program ends.
const Canberra* canberra() {
  static const Canberra* const loaded = []() -> const Canberra* {
    void* library = dlopen(kCanberraLibrary, RTLD_NOW | RTLD_LOCAL);
    static Canberra bound;
    if (library == nullptr || !bind(library, "ca_context_create", bound.create) ||
        !bind(library, "ca_context_change_props", bound.changeProps) ||
        !bind(library, "ca_context_play", bound.play)) {
      lcSound.info("No sounds: %s cannot be used: %s", kCanberraLibrary,
                   library == nullptr ? dlerror() : "a function is missing");
      return nullptr;
    }
    return &bound;
  }();
  return loaded;
}

// One context for the process: destroying it would cut its sounds short.
ca_context* context(const Canberra& library) {
  static ca_context* const shared = [&library] {
    ca_context* created = nullptr;
    if (library.create(&created) != CA_SUCCESS) return static_cast<ca_context*>(nullptr);
    library.changeProps(created, CA_PROP_APPLICATION_NAME, "Chronalt", nullptr);
    return created;
  }();
  return shared;
}

std::mutex playerMutex;
Player testPlayer;

}  // namespace

int playFileOrWarning(const std::string& file) {
  static std::mutex contextMutex;
  std::lock_guard lock(contextMutex);
  const Canberra* library = canberra();
  ca_context* c = library != nullptr ? context(*library) : nullptr;
  if (c == nullptr) return CA_ERROR_NOTAVAILABLE;
  int result = library->play(c, 0, CA_PROP_MEDIA_FILENAME, file.c_str(), nullptr);
  if (result != CA_SUCCESS)
    result = library->play(c, 0, CA_PROP_EVENT_ID, kWarningEventId, nullptr);
  return result;
}

Player setPlayer(Player player) {
  std::lock_guard lock(playerMutex);
  return std::exchange(testPlayer, std::move(player));
}

}  // namespace chronalt::sound

BOOL sndPlaySoundW(LPCWSTR pszSound, UINT /*fuSound*/) {
  if (pszSound == nullptr || *pszSound == u'\0') return 0;
  std::string file = QFile::encodeName(QString::fromUtf16(pszSound)).toStdString();
  chronalt::sound::Player player;
  {
    std::lock_guard lock(chronalt::sound::playerMutex);
    player = chronalt::sound::testPlayer;
  }
  if (player) return player(file);
  chronalt::sound::BackgroundPlayer::instance().enqueue(std::move(file));
  return 1;
}
