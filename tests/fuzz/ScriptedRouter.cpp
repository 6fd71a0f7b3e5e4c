/*
 * Plays a fuzzer-written script as a router. Send keeps every byte sent, and WaitForPacket walks
 * the "||"-separated segments. Peek looks ahead without using anything up, while TakeSegment uses
 * a segment up. Between waits, pending and pendingRead hold the unread part of a segment longer
 * than one packet, so that segment comes out in pieces before the next one is looked at.
 */
#include "tests/fuzz/ScriptedRouter.h"

#include "tests/fuzz/FuzzInput.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::string_view kSeparator = "||";

} // namespace

qint64 ScriptedRouter::Send(const char* data, int count)
{
    // Failing here aborts, so libFuzzer keeps the input that made the program send this.
    FuzzInput::Check(data != nullptr && count >= 0, "a send with no data or a negative count");
    sent.append(data, count);
    return count;
}

ScriptedRouter::Next ScriptedRouter::Peek() const
{
    if (pendingRead)
        return Next::Packet;
    // TakeSegment leaves a null view once the last segment is taken.
    if (rest.data() == nullptr)
        return Next::End;
    const std::string_view segment = rest.substr(0, rest.find(kSeparator));
    if (segment == "~")
        return Next::Gap;
    if (segment == "!")
        return Next::Timeout;
    return Next::Packet;
}

// The next segment; the script is used up (null) after the last one.
std::string_view ScriptedRouter::TakeSegment()
{
    const size_t end = rest.find(kSeparator);
    const std::string_view segment = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + kSeparator.size());
    return segment;
}

bool ScriptedRouter::HasQueuedPacket() const
{
    return Peek() == Next::Packet;
}

bool ScriptedRouter::WaitForPacket(char* buffer, int& outLength, int timeoutMs)
{
    FuzzInput::Check(timeoutMs >= 0, "a wait with a negative time-out");
    outLength = 0;
    // A gap only stops a drain of queued packets; a real wait gets the packet that follows it.
    while (Peek() == Next::Gap)
        TakeSegment();
    switch (Peek()) {
    case Next::End:
        return false;
    case Next::Timeout:
        TakeSegment();
        return false;
    default:
        break;
    }
    if (!pendingRead) {
        pending = TakeSegment();
        pendingRead = true;
    }
    // With a limit of 4000, a 9000-byte segment comes out as 4000, 4000 and 1000 over three waits.
    const size_t length = std::min<size_t>(pending.size(), TelnetPacket::kMaxLength);
    if (length > 0)
        std::memcpy(buffer, pending.data(), length);
    outLength = static_cast<int>(length);
    pending.remove_prefix(length);
    // An empty segment still gives one packet of length 0, then moves on.
    pendingRead = !pending.empty();
    return true;
}
