#pragma once
// A scripted Tovel for tests of everything built on the board client: writes are recorded
// whole and chunk by chunk (64 bytes, as Tovel cuts them) and can be made to fail, a hook runs
// between chunks where Tovel serves the caller's events, the listener is a callback the test
// calls as the listening thread would, and the notifications are the test's to fire.
//
// One scripted transport at a time (Tovel's callbacks are process-wide): the object binds
// itself on construction and unbinds on destruction.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <span>
#include <vector>

#include "client/TransportApi.h"
#include "protocol/Packet.h"

namespace deskmate::testing {

class ScriptedTransport {
  public:
    using Bytes = std::vector<std::uint8_t>;
    static constexpr std::size_t kChunk = 64;

    ScriptedTransport() { Current() = this; }
    ~ScriptedTransport() {
        if (Current() == this) Current() = nullptr;
    }
    ScriptedTransport(const ScriptedTransport&) = delete;
    ScriptedTransport& operator=(const ScriptedTransport&) = delete;

    // What the code under test did.
    std::vector<Bytes> written;  // one entry per write call
    Bytes stream;                // every chunk's bytes in the order they went out
    int inits = 0;
    int opens = 0;
    int closes = 0;
    int listens = 0;
    int closeListens = 0;
    int reads = 0;

    // What the transport answers.
    std::deque<int> writeResults;  // results of the next writes; 0 when none is left
    int initResult = 0;
    int openResult = 0;
    int listenResult = 0;
    // Runs after every chunk but the last, where Tovel runs the caller's pending events.
    std::function<void()> betweenChunks;

    TovelDataCallback callback = nullptr;
    TovelNotify attach = nullptr;
    TovelNotify detach = nullptr;

    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const Bytes& packet : written) codes.push_back(packet.size() > 5 ? packet[5] : -1);
        return codes;
    }

    // The board's side: one IN transfer on the "listening thread" (the caller's).
    void Deliver(const Bytes& transfer) {
        Bytes copy = transfer;  // Tovel's buffer is its own; the callback must copy what it keeps
        if (callback) callback(copy.data(), static_cast<std::uint32_t>(copy.size()));
    }
    void Reply(std::uint8_t code, std::span<const std::uint8_t> params) {
        Deliver(protocol::BuildPacket(code, params));
    }
    void Reply(std::uint8_t code, std::initializer_list<std::uint8_t> params) {
        Reply(code, std::span<const std::uint8_t>(params.begin(), params.size()));
    }
    void Attach() {
        if (attach) attach();
    }
    void Detach() {
        if (detach) detach();
    }

    static client::TransportApi Api() {
        client::TransportApi api;
        api.init = [](TovelNotify a, TovelNotify d) -> int32_t {
            ++Current()->inits;
            Current()->attach = a;
            Current()->detach = d;
            return Current()->initResult;
        };
        api.unInit = []() -> int32_t { return 0; };
        api.open = [](uint16_t, uint16_t) -> int32_t {
            ++Current()->opens;
            return Current()->openResult;
        };
        api.close = []() -> int32_t {
            ++Current()->closes;
            return 0;
        };
        api.listen = [](TovelDataCallback cb) -> int32_t {
            ++Current()->listens;
            Current()->callback = cb;
            return Current()->listenResult;
        };
        api.closeListen = []() -> int32_t {
            ++Current()->closeListens;
            return 0;
        };
        api.write = [](const void* data, uint32_t length, uint32_t, TovelProgress progress) {
            return Current()->Write(static_cast<const std::uint8_t*>(data), length, progress);
        };
        api.read = [](void*, uint32_t, uint32_t*, uint32_t) -> int32_t {
            ++Current()->reads;
            return 2;  // nothing queued: a time-out
        };
        return api;
    }

  private:
    static ScriptedTransport*& Current() {
        static ScriptedTransport* current = nullptr;
        return current;
    }

    int32_t Write(const std::uint8_t* bytes, uint32_t length, TovelProgress progress) {
        written.emplace_back(bytes, bytes + length);
        const int result = writeResults.empty() ? 0 : writeResults.front();
        if (!writeResults.empty()) writeResults.pop_front();
        if (result != 0) return result;
        for (std::size_t sent = 0; sent < length;) {
            const std::size_t n = std::min<std::size_t>(kChunk, length - sent);
            stream.insert(stream.end(), bytes + sent, bytes + sent + n);
            sent += n;
            if (sent < length) {
                if (betweenChunks) betweenChunks();
                if (progress) progress(static_cast<int32_t>(sent * 100 / length));
            }
        }
        return 0;
    }
};

}  // namespace deskmate::testing
