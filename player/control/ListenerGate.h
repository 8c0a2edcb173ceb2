#pragma once

// The host's listener and the calls into it. A replacement returns only once every call
// into the listeners it replaced has returned, so the host may free the old one at once;
// calls made by the replacing thread itself (a listener replacing itself) are not waited
// for and end after it.

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

template <typename Listener> class ListenerGate {
public:
    // Runs call(listener) with the listener set now; nothing when none is set.
    template <typename Call> void call(Call&& call) {
        Listener* listener = nullptr;
        Caller entered{std::this_thread::get_id(), 0};
        {
            std::lock_guard<std::mutex> lock(lock_);
            listener = listener_;
            if (!listener)
                return;
            entered.generation = generation_;
            callers_.push_back(entered);
        }
        struct Leave {
            ListenerGate& gate;
            Caller caller;
            ~Leave() { gate.leave(caller); }
        } leave{*this, entered};
        call(listener);
    }

    void replace(Listener* listener) {
        std::unique_lock<std::mutex> lock(lock_);
        listener_ = listener;
        const uint64_t generation = ++generation_;
        const std::thread::id me = std::this_thread::get_id();
        left_.wait(lock, [&] {
            return std::none_of(callers_.begin(), callers_.end(), [&](const Caller& c) {
                return c.generation < generation && c.thread != me;
            });
        });
    }

    Listener* current() const {
        std::lock_guard<std::mutex> lock(lock_);
        return listener_;
    }

private:
    struct Caller {
        std::thread::id thread;
        uint64_t generation;
    };

    void leave(const Caller& caller) {
        {
            std::lock_guard<std::mutex> lock(lock_);
            const auto it = std::find_if(callers_.begin(), callers_.end(), [&](const Caller& c) {
                return c.thread == caller.thread && c.generation == caller.generation;
            });
            if (it != callers_.end())
                callers_.erase(it);
        }
        left_.notify_all();
    }

    mutable std::mutex lock_;
    std::condition_variable left_;
    Listener* listener_ = nullptr;
    uint64_t generation_ = 0;
    std::vector<Caller> callers_;
};
