/*
 * The demo's schema and field definitions: the host procedures that
 * answer the in-process schema and field calls from a one-schema store
 * (the "Tasks" schema and its two fields), and the calls that read it.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tq/tq.h"

/* The answers come from constant tables, so these handlers need no lock. add_schema_procedures
   enters them in the service table, and show_schema_calls later reaches them from the top down:
   schema names first, then each schema with its field ids, then each field. A handler returns 0
   for an unknown schema or field or a failed allocation. Help texts and schema names go into the
   reply as heap copies, not as pointers to the constants. */
#define WORD(fn) ((uint64_t)(uintptr_t)(fn))

typedef struct StoredField {
    TqInternalId id;
    const char *name;
    unsigned int dataType;
    const char *help;
} StoredField;

/* An array rather than a pointer, so that sizeof gives the text's size with its terminator: 6 for
   "Tasks". */
static const char schemaName[] = "Tasks";
/* A new row is picked up by the loops and the id allocation through FIELD_COUNT. Its name must fit
   the reply's fieldName, terminator included. */
static const StoredField fields[] = {
    {7, "Status", TQ_DATA_TYPE_INTEGER, "0 open, 1 done"},
    {8, "Description", TQ_DATA_TYPE_CHAR, "what is to be done"},
};
#define FIELD_COUNT (sizeof fields / sizeof fields[0])

/* The schema name must match exactly, including case. For "Tasks" and id 8 the result is the
   second row; a null or different schema, or an unknown id, gives NULL. */
static const StoredField *find_field(const char *schema, TqInternalId id) {
    if (schema == NULL || strcmp(schema, schemaName) != 0) return NULL;
    for (unsigned i = 0; i < FIELD_COUNT; ++i)
        if (fields[i].id == id) return &fields[i];
    return NULL;
}

static int host_get_list_schema(void *request, void *reply, long zero) {
    (void)request;
    (void)zero;
    TqGetListOfNames12Out *out = reply;
    out->names.items = calloc(1, sizeof *out->names.items);
    if (out->names.items == NULL) return 0;
    out->names.items[0].bytes = strdup(schemaName);
    if (out->names.items[0].bytes == NULL) return 0;
    out->names.items[0].length = (unsigned)sizeof schemaName;
    /* The count is set last, so the reply announces a name only once its text and length are in
       place. */
    out->names.count = 1;
    return 1;
}

static int host_get_schema(void *request, void *reply, long zero) {
    (void)zero;
    TqNameMask12In *in = request;
    TqGetSchema15Out *out = reply;
    if (in->name == NULL || strcmp(in->name, schemaName) != 0) return 0;
    out->compound.schemaType = 1;
    strcpy(out->owner, "Demo");
    /* The help text is allocated only when this mask bit is set; host_get_field tests a different
       bit, 32, for the same purpose. */
    if (in->mask & 64) {
        out->helpText = strdup("tasks of the demo's workers");
        if (out->helpText == NULL) return 0;
        out->helpTextLength = (unsigned)strlen(out->helpText) + 1;
    }
    return 1;
}

static int host_get_list_field(void *request, void *reply, long zero) {
    (void)zero;
    TqGetListField17In *in = request;
    TqGetListField12Out *out = reply;
    if (in->schema == NULL || strcmp(in->schema, schemaName) != 0) return 0;
    out->ids.items = calloc(FIELD_COUNT, sizeof *out->ids.items);
    if (out->ids.items == NULL) return 0;
    /* Ids are plain numbers in table order, and that is the order in which show_schema_calls
       prints the fields. */
    for (unsigned i = 0; i < FIELD_COUNT; ++i) out->ids.items[i] = fields[i].id;
    out->ids.count = FIELD_COUNT;
    return 1;
}

static int host_get_field(void *request, void *reply, long zero) {
    (void)zero;
    TqGetField12In *in = request;
    TqGetField16Out *out = reply;
    const StoredField *field = find_field(in->schema, in->fieldId);
    if (field == NULL) return 0;
    strcpy(out->fieldName, field->name);
    out->dataType = field->dataType;
    strcpy(out->owner, "Demo");
    if (in->returnMask & 32) {
        out->helpText = strdup(field->help);
        if (out->helpText == NULL) return 0;
        /* The length includes the terminator: "0 open, 1 done" has 14 characters and is reported
           as 15. */
        out->helpTextLength = (unsigned)strlen(field->help) + 1;
    }
    return 1;
}

/* Call this before TQIInitialization, as show_inprocess does; it sets four slots and leaves the
   others alone. */
void add_schema_procedures(TQIServiceTable *table) {
    table->words[TQI_WORD_GET_SCHEMA] = WORD(host_get_schema);
    table->words[TQI_WORD_GET_LIST_SCHEMA] = WORD(host_get_list_schema);
    table->words[TQI_WORD_GET_FIELD] = WORD(host_get_field);
    table->words[TQI_WORD_GET_LIST_FIELD] = WORD(host_get_list_field);
}

/* Lists the schemas, reads the schema and each of its fields; returns the
 * number of calls that failed. */
unsigned show_schema_calls(void) {
    TQIControlStruct control;
    memset(&control, 0, sizeof control);
    control.user = "Demo";
    TQStatusList status = {0, NULL};
    unsigned failures = 0;
    TQNameList names = {0, NULL};
    if (TQIGetListSchema(&control, 0, 0, NULL, NULL, NULL, &names, &status) >= 2) ++failures;
    FreeTQStatusList(&status, 0);
    for (unsigned s = 0; s < names.count; ++s) {
        char owner[255];
        /* Starting at null lets the free below run on every path, including a failed call or a
           schema without help text. */
        char *help = NULL;
        TQCompoundSchema compound;
        if (TQIGetSchema(&control, names.items[s], &compound, NULL, NULL, NULL, NULL, NULL, NULL,
                         NULL, NULL, NULL, &help, NULL, owner, NULL, NULL, NULL, &status) >= 2) {
            ++failures;
        } else {
            printf("  schema %s (owner %s): %s\n", names.items[s], owner, help ? help : "");
            /* compound has no initial value, so it is released only on the path where the call has
               filled it. */
            FreeTQCompoundSchema(&compound, 0);
        }
        free(help);
        FreeTQStatusList(&status, 0);
        TQInternalIdList ids = {0, NULL};
        /* The fields are requested even if reading the schema failed, because only its name is
           needed; each failed call adds one to the count. */
        if (TQIGetListField(&control, names.items[s], 0, 0, NULL, &ids, &status) >= 2) ++failures;
        FreeTQStatusList(&status, 0);
        for (unsigned i = 0; i < ids.count; ++i) {
            char name[255];
            unsigned int dataType = 0;
            char *fieldHelp = NULL;
            if (TQIGetField(&control, names.items[s], ids.items[i], name, NULL, &dataType, NULL,
                            NULL, NULL, NULL, NULL, NULL, NULL, &fieldHelp, NULL, NULL, NULL, NULL,
                            NULL, &status) >= 2)
                ++failures;
            else
                printf("    field %u %s (data type %u): %s\n", ids.items[i], name, dataType,
                       fieldHelp ? fieldHelp : "");
            free(fieldHelp);
            FreeTQStatusList(&status, 0);
        }
        FreeTQInternalIdList(&ids, 0);
    }
    /* The names are released last because the calls inside the loop still use names.items[s]. */
    FreeTQNameList(&names, 0);
    return failures;
}
