// The local service's request framing: the same bytes give the same verdict and the same
// position however the connection cuts them up.
#include "fuzzcheck.h"
#include "requestframer.h"

using namespace vtserver;

namespace {

// Small limits, so that short inputs reach every refusal.
RequestFramer::Limits limits()
{
    RequestFramer::Limits limits;
    limits.maxHeaderBytes = 1024;
    limits.maxHeaderLine = 256;
    limits.maxHeaderFields = 8;
    limits.maxBodyBytes = 2048;
    return limits;
}

bool sameState(const RequestFramer& a, const RequestFramer& b)
{
    return a.verdict() == b.verdict() && a.inRequest() == b.inRequest() &&
           a.inHeaders() == b.inHeaders() && a.requestStart() == b.requestStart() &&
           a.offset() == b.offset() && a.bodyLeft() == b.bodyLeft() &&
           a.completed() == b.completed();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView input(data, qsizetype(size));

    RequestFramer whole(limits());
    const RequestFramer::Verdict verdict = whole.feed(input);
    FUZZ_CHECK(verdict == whole.verdict());
    FUZZ_CHECK(whole.requestStart() <= whole.offset() && whole.offset() <= input.size());
    FUZZ_CHECK(verdict != RequestFramer::Verdict::Fine || whole.offset() == input.size());
    FUZZ_CHECK(whole.bodyLeft() >= 0 && whole.bodyLeft() <= limits().maxBodyBytes);
    FUZZ_CHECK(!whole.inHeaders() || whole.inRequest());
    FUZZ_CHECK((RequestFramer::status(verdict) == 0) == (verdict == RequestFramer::Verdict::Fine));

    // Fed a byte at a time, which also tells where the last request ended.
    RequestFramer byByte(limits());
    qsizetype lastEnd = 0;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const qint64 before = byByte.completed();
        byByte.feed(input.sliced(i, 1));
        if (byByte.completed() != before)
            lastEnd = i + 1;
    }
    FUZZ_CHECK(sameState(byByte, whole));

    RequestFramer inPieces(limits());
    for (qsizetype i = 0, piece = 1; i < input.size(); i += piece, piece = piece % 13 + 1)
        inPieces.feed(input.sliced(i, std::min(piece, input.size() - i)));
    FUZZ_CHECK(sameState(inPieces, whole));

    // Once refused, it takes nothing more; right after a request, a whole request is one more
    // (blanks before a request count towards its header limit, so not after those).
    const QByteArrayView request("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    const qint64 offset = whole.offset();
    const qint64 completed = whole.completed();
    if (verdict != RequestFramer::Verdict::Fine) {
        FUZZ_CHECK(whole.feed(request) == verdict && whole.offset() == offset);
    } else if (lastEnd == input.size()) {
        FUZZ_CHECK(whole.feed(request) == RequestFramer::Verdict::Fine);
        FUZZ_CHECK(whole.completed() == completed + 1 && !whole.inRequest());
        FUZZ_CHECK(whole.offset() == offset + request.size());
    }
    return 0;
}
