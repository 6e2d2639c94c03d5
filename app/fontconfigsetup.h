#pragma once

#include <thread>

// fontconfig reads its configuration files and font caches when it is first used, which is when
// the font database is first read: milliseconds, and none of it needs Qt. Made at the top of main,
// this object does that reading on another thread while the application object is made; wait()
// (or the destructor) returns once it is done, and the font database then finds fontconfig ready.
// Without fontconfig at build time it does nothing.
class FontconfigSetUp
{
public:
    FontconfigSetUp();
    ~FontconfigSetUp();
    FontconfigSetUp(const FontconfigSetUp &) = delete;
    FontconfigSetUp &operator=(const FontconfigSetUp &) = delete;

    void wait();

private:
    std::thread thread;
};
