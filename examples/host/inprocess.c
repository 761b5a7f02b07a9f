/*
 * The demo's in-process face: a service table whose procedures work on a
 * small in-memory entry store, and worker threads that create, change,
 * read and list entries through the TQI calls.
 */
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tq/tq.h"

/* show_inprocess fills a table with handler addresses, passes it to TQIInitialization and then
   starts the workers, whose TQI calls reach the handlers as a request struct and a reply struct. A
   handler returns nonzero for success and 0 for failure, and touches store and storeCount only
   while it holds storeLock. Values enter and leave the store as copies, so no pointer into it is
   used after the lock is released. The main thread joins the workers before it lists the entries,
   and empties the store last. */
#define STORE_SIZE 64
/* These ids must agree with the rows of the field table in the schema procedures, or the schema
   calls would describe other fields than the entries hold. */
#define FIELD_DESCRIPTION 8
#define FIELD_STATUS 7
/* WORKERS times ENTRIES_PER_WORKER, here 4 * 3 = 12, has to stay within STORE_SIZE, or the later
   creates fail with "store full". */
#define WORKERS 4
#define ENTRIES_PER_WORKER 3

typedef struct StoredEntry {
    TqEntryIdType id;
    TQFieldValueList values;
} StoredEntry;

static StoredEntry store[STORE_SIZE];
/* Slots 0 to storeCount - 1 are in use; ids are made from this count, and entries are never
   removed singly. */
static unsigned storeCount;
static pthread_mutex_t storeLock = PTHREAD_MUTEX_INITIALIZER;

/* The caller must hold storeLock for as long as it uses the result, which points into store.
   Exactly one id is accepted; an empty or longer list gives NULL, as does an unknown id. */
static StoredEntry *find_entry(const TqEntryIdList *ids) {
    if (ids->count != 1 || ids->items == NULL) return NULL;
    for (unsigned i = 0; i < storeCount; ++i)
        if (strncmp(store[i].id, ids->items[0], sizeof(TqEntryIdType)) == 0) return &store[i];
    return NULL;
}

/* Sets each value of the request in the stored entry (adding fields it
 * does not have). */
static int apply_values(StoredEntry *entry, const TQFieldValueList *values) {
    TQFieldValueList merged;
    /* The work is done on a copy, so a failure here leaves the entry's old values in place. */
    if (CopyTQFieldValueList(&merged, &entry->values) != 0) return 0;
    for (unsigned i = 0; i < values->count; ++i) {
        /* j ends at the index of the matching field, or at merged.count when the entry lacks it.
           Setting field 7 on an entry that holds only field 8 ends with j = 1 = merged.count, so
           the value is appended and the count becomes 2. */
        unsigned j = 0;
        while (j < merged.count && merged.items[j].fieldId != values->items[i].fieldId) ++j;
        TQFieldValueList one = {1, &values->items[i]}, copy;
        if (CopyTQFieldValueList(&copy, &one) != 0) break;
        if (j < merged.count) {
            /* The old value's storage is released first, because the assignment overwrites the
               only pointers to it. */
            FreeTQValueStruct(&merged.items[j].value, 0);
            merged.items[j] = copy.items[0];
        } else {
            TqFieldValueStruct *grown = realloc(merged.items, (merged.count + 1) * sizeof *grown);
            if (grown == NULL) {
                FreeTQFieldValueList(&copy, 0);
                break;
            }
            merged.items = grown;
            merged.items[merged.count++] = copy.items[0];
        }
        /* Only the array is freed: the value inside it was moved into merged by plain assignment
           and now belongs there. */
        free(copy.items);
    }
    /* The old list is dropped only once its replacement is built; the entry then takes over merged
       without another copy. */
    FreeTQFieldValueList(&entry->values, 0);
    entry->values = merged;
    return 1;
}

static void error_reply(TqStatusList6 *status, const char *text) {
    TQAddErrorMessage(status, 2, 9905, text);
}

static int host_create(void *request, void *reply, long zero) {
    (void)zero;
    TqCreateEntry12In *in = request;
    TqCreateEntry12Out *out = reply;
    /* The capacity test, the id and the increment share one lock, so two creating threads cannot
       take the same slot or id. */
    pthread_mutex_lock(&storeLock);
    int ok = storeCount < STORE_SIZE;
    if (ok) {
        StoredEntry *entry = &store[storeCount];
        memset(entry, 0, sizeof *entry);
        /* The id is the slot number plus one, padded to 15 digits: the first entry gets
           000000000000001. */
        snprintf(entry->id, sizeof entry->id, "%015u", storeCount + 1);
        ok = apply_values(entry, &in->values);
        if (ok) {
            memcpy(out->entryId, entry->id, sizeof entry->id);
            /* The slot counts as used only after its values are stored. After a failed copy it
               stays invisible to the other handlers, and the next create clears and reuses it. */
            ++storeCount;
        }
    } else {
        error_reply(&out->status, "store full");
    }
    pthread_mutex_unlock(&storeLock);
    return ok;
}

static int host_set(void *request, void *reply, long zero) {
    (void)zero;
    TqSetEntry12In *in = request;
    TqStatusOnly12Out *out = reply;
    pthread_mutex_lock(&storeLock);
    /* Lookup and change happen under one lock; apply_values frees the old list, which a concurrent
       reader could otherwise still be copying. */
    StoredEntry *entry = find_entry(&in->entryId);
    int ok = entry != NULL && apply_values(entry, &in->values);
    pthread_mutex_unlock(&storeLock);
    if (!ok) error_reply(&out->status, "no such entry");
    return ok;
}

static int host_get(void *request, void *reply, long zero) {
    (void)zero;
    TqGetEntry12In *in = request;
    TqGetEntry12Out *out = reply;
    pthread_mutex_lock(&storeLock);
    StoredEntry *entry = find_entry(&in->entryId);
    int ok = entry != NULL;
    /* An existing entry is a success even when no values are wanted; the reply's list is then left
       untouched. The whole list is copied, whichever fields were asked for. */
    if (ok && in->valuesWanted) ok = CopyTQFieldValueList(&out->values, &entry->values) == 0;
    pthread_mutex_unlock(&storeLock);
    return ok;
}

/* The result is borrowed from the entry, so the caller duplicates it before giving up storeLock.
   An entry without a character description yields an empty text. */
static const char *description_of(const StoredEntry *entry) {
    for (unsigned i = 0; i < entry->values.count; ++i)
        if (entry->values.items[i].fieldId == FIELD_DESCRIPTION &&
            entry->values.items[i].value.dataType == TQ_DATA_TYPE_CHAR)
            return entry->values.items[i].value.u.charVal;
    return "";
}

static int host_list(void *request, void *reply, long zero) {
    (void)request;
    (void)zero;
    TqGetListEntry12Out *out = reply;
    pthread_mutex_lock(&storeLock);
    /* At least one element is requested because calloc may return NULL for zero elements, which
       would make an empty store look like a failed allocation. */
    out->entries.items = calloc(storeCount ? storeCount : 1, sizeof *out->entries.items);
    int ok = out->entries.items != NULL;
    for (unsigned i = 0; ok && i < storeCount; ++i) {
        TQEntryListStruct *item = &out->entries.items[i];
        TQEntryIdList one = {1, &store[i].id};
        ok = CopyTQEntryIdList(&item->entryIds, &one) == 0;
        item->description = strdup(description_of(&store[i]));
        out->entries.count = i + 1;
    }
    out->matchCount = storeCount;
    pthread_mutex_unlock(&storeLock);
    return ok;
}

static void hook_begin(int one, int number) { (void)one; (void)number; }
static void hook_end(int one) { (void)one; }
static void hook_control(void *record) { (void)record; }

static int host_server_info(void *request, void *reply, long zero) {
    (void)request;
    (void)zero;
    /* This server names no code set: the library keeps the code set
     * unresolved and asks again on later calls. */
    (void)reply;
    return 0;
}

/* The cast goes through uintptr_t, the integer type of pointer width, before widening to the
   table's 64-bit word. */
#define WORD(fn) ((uint64_t)(uintptr_t)(fn))

/* What one worker did, printed by the main thread after the join. */
typedef struct WorkerReport {
    unsigned number;
    unsigned created;
    unsigned failures;
    TqEntryIdType closed;    /* the entry it marked done */
    unsigned fieldsRead;     /* fields it read back from that entry */
} WorkerReport;

static void *worker(void *arg) {
    WorkerReport *report = arg;
    TQIControlStruct control;
    memset(&control, 0, sizeof control);
    control.user = "Demo";
    for (unsigned i = 0; i < ENTRIES_PER_WORKER; ++i) {
        char text[32];
        snprintf(text, sizeof text, "task %u.%u", report->number, i);
        TqFieldValueStruct item = {FIELD_DESCRIPTION, {TQ_DATA_TYPE_CHAR, {0}}};
        /* The value borrows the local text buffer, so there is nothing to free for it after the
           call. */
        item.value.u.charVal = text;
        TQFieldValueList values = {1, &item};
        TqEntryIdType id;
        TQStatusList status = {0, NULL};
        /* Results 0 and 1 count as created; 2 and above count as failures. */
        if (TQICreateEntry(&control, "Tasks", &values, id, &status) >= 2)
            ++report->failures;
        else
            ++report->created;
        FreeTQStatusList(&status, 0);
        /* Mark the worker's last task done, then read it back. */
        if (i + 1 == ENTRIES_PER_WORKER) {
            TqFieldValueStruct done = {FIELD_STATUS, {TQ_DATA_TYPE_INTEGER, {0}}};
            done.value.u.intVal = 1;
            TQFieldValueList change = {1, &done};
            TQEntryIdList ids = {1, &id};
            if (TQISetEntry(&control, "Tasks", &ids, &change, 0, 0, &status) >= 2) ++report->failures;
            FreeTQStatusList(&status, 0);
            memcpy(report->closed, id, sizeof id);
            TQFieldValueList read = {0, NULL};
            /* Two fields are expected: the description from the create and the status just set.
               Any other number counts as a failure even if the call succeeded. */
            if (TQIGetEntry(&control, "Tasks", &ids, NULL, &read, &status) >= 2 || read.count != 2)
                ++report->failures;
            report->fieldsRead = read.count;
            FreeTQFieldValueList(&read, 0);
            FreeTQStatusList(&status, 0);
        }
    }
    /* This comes after the thread's last TQI call, since it releases the RPC state of the calling
       thread. */
    slrpc_quit(GetRPCStatePtr());
    return NULL;
}

void add_schema_procedures(TQIServiceTable *table);
unsigned show_schema_calls(void);

/* The order is textual: "task 0.2" comes before "task 1.0", but with more than ten workers "task
   10.0" would come before "task 2.0". */
static int by_description(const void *a, const void *b) {
    return strcmp(((const TQEntryListStruct *)a)->description, ((const TQEntryListStruct *)b)->description);
}

int show_inprocess(void) {
    /* Static storage starts the unfilled slots at zero and keeps the table in existence after this
       function returns. */
    static TQIServiceTable table;
    table.words[0] = TQI_INTERFACE_VERSION;
    table.words[TQI_WORD_CALL_BEGIN] = WORD(hook_begin);
    table.words[TQI_WORD_CALL_END] = WORD(hook_end);
    table.words[TQI_WORD_CONTROL_HOOK] = WORD(hook_control);
    table.words[TQI_WORD_GET_SERVER_INFO] = WORD(host_server_info);
    table.words[TQI_WORD_CREATE_ENTRY] = WORD(host_create);
    table.words[TQI_WORD_SET_ENTRY] = WORD(host_set);
    table.words[TQI_WORD_GET_ENTRY] = WORD(host_get);
    table.words[TQI_WORD_GET_LIST_ENTRY] = WORD(host_list);
    add_schema_procedures(&table);
    TQStatusList status = {0, NULL};
    if (TQIInitialization(&table, &status) != 0) return 1;

    pthread_t threads[WORKERS];
    WorkerReport reports[WORKERS];
    memset(reports, 0, sizeof reports);
    for (unsigned t = 0; t < WORKERS; ++t) {
        reports[t].number = t;
        /* Each thread writes only its own report, so the reports need no lock; the main thread
           reads one only after joining its worker. */
        pthread_create(&threads[t], NULL, worker, &reports[t]);
    }
    unsigned failures = 0;
    printf("in-process: %u worker threads call the host's entry store through its table\n",
           WORKERS);
    for (unsigned t = 0; t < WORKERS; ++t) {
        pthread_join(threads[t], NULL);
        failures += reports[t].failures;
        printf("  worker %u: created %u entries, marked entry %s done, read back %u fields\n", t,
               reports[t].created, reports[t].closed, reports[t].fieldsRead);
    }

    TQIControlStruct control;
    memset(&control, 0, sizeof control);
    TQEntryListList entries = {0, NULL};
    unsigned matches = 0;
    if (TQIGetListEntry(&control, "Tasks", NULL, NULL, NULL, 0, 0, 0, &entries, &matches, &status) >= 2)
        ++failures;
    FreeTQStatusList(&status, 0);
    printf("  the list call finds %u entries (%u failures):\n", matches, failures);
    /* Threads interleave differently on each run, so ids follow no fixed order; sorting by
       description keeps the listing's order steady. */
    if (entries.count) qsort(entries.items, entries.count, sizeof *entries.items, by_description);
    for (unsigned i = 0; i < entries.count; ++i)
        printf("    %s  %s\n", entries.items[i].entryIds.items[0], entries.items[i].description);
    FreeTQEntryListList(&entries, 0);
    failures += show_schema_calls();
    pthread_mutex_lock(&storeLock);
    for (unsigned i = 0; i < storeCount; ++i) FreeTQFieldValueList(&store[i].values, 0);
    /* With the count at zero the freed lists are out of reach, and host_create clears a slot
       before using it again. */
    storeCount = 0;
    pthread_mutex_unlock(&storeLock);
    return failures != 0;
}
