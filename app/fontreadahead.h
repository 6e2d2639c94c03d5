#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

// Reads the fonts on another thread while main goes on: first fontconfig's configuration files and
// font caches, which it reads when it is first used and which need no Qt, and then, once the
// application object exists (applicationReady), Qt's font database. Milliseconds that the first
// frame would otherwise wait for on this thread. wait() returns once all of it is done; Qt's font
// database, read meanwhile on this thread, waits for the other thread's reading under its own lock.
// Without fontconfig at build time only Qt's font database is read ahead. Where the program may
// run on more than one core, the thread is sent off the core main is on as it is made.
class FontReadAhead
{
public:
    FontReadAhead();
    // Waits for the thread; one that still waits for the application object reads no more.
    ~FontReadAhead();
    FontReadAhead(const FontReadAhead &) = delete;
    FontReadAhead &operator=(const FontReadAhead &) = delete;

    // The application object exists: the thread goes on to Qt's font database.
    void applicationReady();
    void wait();

private:
    std::mutex mutex;
    std::condition_variable ready;
    bool applicationMade = false;
    bool abandoned = false;
    std::thread thread;
};
