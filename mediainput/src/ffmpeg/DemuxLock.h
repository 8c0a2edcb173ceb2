// The lock over the demuxer's stream fields: the reading thread holds it for each read and
// seek, the caller's thread while it reads those fields into a stream record. The reading
// thread takes it again right after each read, so with a plain mutex it kept winning and a
// record refresh just after the start waited until the read-ahead had filled up. Here a
// caller that waits goes first; the reading thread gives way between two reads.
#pragma once

#include <condition_variable>
#include <mutex>

class DemuxLock {
public:
    // The caller's side (BasicLockable, for std::unique_lock and std::lock_guard).
    void lock() {
        {
            std::lock_guard<std::mutex> gate(gate_);
            ++waiting_;
        }
        mutex_.lock();
        {
            std::lock_guard<std::mutex> gate(gate_);
            --waiting_;
        }
        gateCond_.notify_all();
    }
    void unlock() { mutex_.unlock(); }

    // The reading thread's side: every caller that waits has the lock first. The gate is
    // let go before the lock is taken: a caller that holds the lock takes the gate to say
    // that it no longer waits.
    void lockForReading() {
        {
            std::unique_lock<std::mutex> gate(gate_);
            gateCond_.wait(gate, [this] { return waiting_ == 0; });
        }
        mutex_.lock();
    }

    // A scope of the reading thread's.
    class Reading {
    public:
        explicit Reading(DemuxLock& lock) : lock_(lock) { lock_.lockForReading(); }
        ~Reading() { lock_.unlock(); }
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;

    private:
        DemuxLock& lock_;
    };

private:
    std::mutex mutex_;
    std::mutex gate_;
    std::condition_variable gateCond_;
    int waiting_ = 0; // callers between asking for the lock and holding it, under gate_
};
