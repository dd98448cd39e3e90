#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tonvik::test
{
/** Writes "<PROPERTIES>" holding `levels` nested elements: the framework's parser recurses once per level. */
inline bool writeNestedSettingsFile (const juce::File& file, int levels)
{
    file.getParentDirectory().createDirectory();
    juce::MemoryOutputStream text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>";
    for (int i = 0; i < levels; ++i)
        text << "<a>";
    for (int i = 0; i < levels; ++i)
        text << "</a>";
    text << "</PROPERTIES>\n";
    file.deleteFile();
    return file.replaceWithData (text.getData(), text.getDataSize());
}

/** Replaces `file` by a FIFO nobody writes to: a plain open for reading waits forever. */
inline bool makeFifoAt (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    return ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
}

/** Replaces `file` by a sparse file of `bytes` zero bytes. */
inline bool makeSparseFileAt (const juce::File& file, juce::int64 bytes)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    const bool ok = ::ftruncate (fd, (off_t) bytes) == 0;
    ::close (fd);
    return ok;
}

/** Releases a reader stuck on a FIFO, so that a read that waits fails its test instead of hanging it:
    once `timeoutMs` pass, and every 20 ms after, it opens the FIFO for writing and closes it. That
    succeeds only while a reader holds the FIFO open (one waiting in open() included), and the reader's
    open returns and its read sees the end. `fired()` tells whether it found a reader: one that does not
    wait holds the FIFO for microseconds, so a slow machine, which only lets the timeout pass before
    the work is done, does not fire it. Nothing is opened at a path that is no FIFO. */
class FifoWatchdog
{
public:
    FifoWatchdog (const juce::File& fifoIn, int timeoutMs = 5000)
        : fifo (fifoIn.getFullPathName().toStdString()),
          thread ([this, timeoutMs]
          {
              std::unique_lock<std::mutex> lock (mutex);
              if (wake.wait_for (lock, std::chrono::milliseconds (timeoutMs), [this] { return stopping; }))
                  return;
              while (! stopping)
              {
                  struct stat info {};
                  if (::stat (fifo.c_str(), &info) == 0 && S_ISFIFO (info.st_mode))
                  {
                      const auto fd = ::open (fifo.c_str(), O_WRONLY | O_NONBLOCK);
                      if (fd >= 0)
                      {
                          hasFired = true;
                          ::close (fd);
                      }
                  }
                  wake.wait_for (lock, std::chrono::milliseconds (20), [this] { return stopping; });
              }
          })
    {
    }

    ~FifoWatchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

    bool fired() const { return hasFired.load(); }

private:
    std::string fifo;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::atomic<bool> hasFired { false };
    std::thread thread;
};
} // namespace tonvik::test
