#pragma once

class TempDeviceRoot;

// The printer end of the stand-in link that "rfcomm bind" starts (sim/rfcomm-pty) runs on, detached,
// after the bind. A test that binds holds one of these beside its device root: end() (and, however the
// test ends, the destructor) ends that program and waits until it has gone, so that nothing the test
// started outlives it.
class RfcommPeerGuard
{
public:
    explicit RfcommPeerGuard(const TempDeviceRoot &root)
        : root(root)
    {
    }
    ~RfcommPeerGuard() { end(); }
    RfcommPeerGuard(const RfcommPeerGuard &) = delete;
    RfcommPeerGuard &operator=(const RfcommPeerGuard &) = delete;

    // Starts the printer end ahead of the bind (sim/rfcomm-pty --ahead), for a program that allows
    // an rfcomm run a second: the next bind takes it without an interpreter's start. True once it
    // waits for that bind. The root's bt/link must be written before.
    bool startAhead();
    // True once no printer end of this root runs (also when none was started).
    bool end(int timeoutMs = 10000);

private:
    const TempDeviceRoot &root;
};
