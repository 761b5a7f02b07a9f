// Procedure words for the calls whose request is a small record of its own
// (no control block): the fake host's trampolines read a control block at
// the start of every request, so these words get trampolines that only
// record the call and run the installed handler.
#pragma once

#include "tqi_fake_host.h"

namespace fake {

template <unsigned W>
int private_procedure(void *request, void *reply, long zero) {
    g_host->record(Ev::kProc, static_cast<int>(W));
    {
        std::lock_guard<std::mutex> lock(g_host->mutex);
        g_host->lastZero = zero;
    }
    if (!g_host->handlers[W]) {
        g_host->record(Ev::kTrap, static_cast<int>(W));
        return 0;
    }
    return g_host->handlers[W](request, reply);
}

// Call before Fixture::install.
inline void wire_private_words(Fixture &f) {
    TQIServiceTable &t = f.host.table;
    t.words[TQI_WORD_WF_SET_CURR_ENTRY] = word_of(&private_procedure<TQI_WORD_WF_SET_CURR_ENTRY>);
    t.words[TQI_WORD_WF_SET_ENTRY] = word_of(&private_procedure<TQI_WORD_WF_SET_ENTRY>);
    t.words[TQI_WORD_WF_CREATE_ENTRY] = word_of(&private_procedure<TQI_WORD_WF_CREATE_ENTRY>);
    t.words[TQI_WORD_WF_GET_LIST_ENTRY_WITH_FIELDS] =
        word_of(&private_procedure<TQI_WORD_WF_GET_LIST_ENTRY_WITH_FIELDS>);
    t.words[TQI_WORD_WF_GET_ENTRY] = word_of(&private_procedure<TQI_WORD_WF_GET_ENTRY>);
    t.words[TQI_WORD_WF_DELETE_ENTRY] = word_of(&private_procedure<TQI_WORD_WF_DELETE_ENTRY>);
    t.words[TQI_WORD_WF_SET_FILTER_PHASING] =
        word_of(&private_procedure<TQI_WORD_WF_SET_FILTER_PHASING>);
    t.words[TQI_WORD_WF_FILTER_API] = word_of(&private_procedure<TQI_WORD_WF_FILTER_API>);
}

}  // namespace fake
