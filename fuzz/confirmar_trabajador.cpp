// The worker check's reply: "1##name" accepts, anything else not starting with field "1" is a
// refusal shown as it came, and a "1" alone cannot be used.
#include "service/confirmar_trabajador.h"
#include "replyinput.h"

using namespace vt::service;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const vt::ServiceReply reply = vtfuzz::reply(data, size);
    const ConfirmarTrabajadorResult result = parseConfirmarTrabajador(reply);
    const QStringList fields = vt::splitFields(reply.text);
    if (const auto* accepted = std::get_if<WorkerAccepted>(&result)) {
        FUZZ_CHECK(fields.size() >= 2 && fields.first() == QLatin1String("1"));
        FUZZ_CHECK(accepted->name == fields.at(1) && accepted->reply == reply.text);
        // The shortest reply with that name reads the same name.
        const QString shortest = QStringLiteral("1##") + accepted->name;
        const auto again = parseConfirmarTrabajador(vtfuzz::reply(shortest));
        FUZZ_CHECK(again == ConfirmarTrabajadorResult(WorkerAccepted{accepted->name, shortest}));
    } else if (const auto* refusal = std::get_if<Refusal>(&result)) {
        FUZZ_CHECK(refusal->message == reply.text && fields.first() != QLatin1String("1"));
    } else {
        const Failure& failure = std::get<Failure>(result);
        FUZZ_CHECK(reply.text == QLatin1String("1"));
        FUZZ_CHECK(failure.text == vt::kHttpConnectionError && failure.received == reply.text);
    }
    return 0;
}
