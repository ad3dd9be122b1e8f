#include "platform/win/sound.h"

#include <canberra.h>

#include <QFile>
#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace chronalt::sound {
namespace {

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

// One context for the process: destroying it would cut its sounds short.
ca_context* context() {
  static ca_context* const shared = [] {
    ca_context* created = nullptr;
    if (ca_context_create(&created) != CA_SUCCESS) return static_cast<ca_context*>(nullptr);
    ca_context_change_props(created, CA_PROP_APPLICATION_NAME, "Chronalt", nullptr);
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
  ca_context* c = context();
  if (c == nullptr) return CA_ERROR_NOTAVAILABLE;
  int result = ca_context_play(c, 0, CA_PROP_MEDIA_FILENAME, file.c_str(), nullptr);
  if (result != CA_SUCCESS)
    result = ca_context_play(c, 0, CA_PROP_EVENT_ID, kWarningEventId, nullptr);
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
