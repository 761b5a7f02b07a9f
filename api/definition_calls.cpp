// The in-process calls on workflow and form definitions.
#include "api/frame.h"

using namespace tq::api;

extern "C" {

TQ_API unsigned int TQIDeleteEscalation(TQIControlStruct *control, const char *name,
                                        unsigned int option, TQStatusList *status) noexcept {
    Call<CallId::DeleteEscalation> call(control, status);
    if (!call.start()) return call.result();
    call.req.name = const_cast<char *>(name);
    call.req.deleteOption = option;
    if (!call.run()) return call.result();
    return call.finish();
}

}  // extern "C"
