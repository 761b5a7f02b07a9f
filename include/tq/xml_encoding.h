/* The encoding attribute of an XML declaration: reading it, and rewriting it
 * to name a code set. */
#ifndef TQ_XML_ENCODING_H
#define TQ_XML_ENCODING_H

#include "tq/export.h"

TQ_BEGIN_DECLS

/* Longest encoding value read; the value buffer holds this many bytes and a NUL. */
#define TQ_XML_ENCODING_MAX 325

/* Writes the encoding attribute's value of the declaration that opens text
 * (after an optional UTF-8 byte-order mark and white space; names compared
 * without regard to case, values in matching apostrophes or double quotes)
 * into value (at least TQ_XML_ENCODING_MAX + 1 bytes), or an empty string
 * when there is none, it is longer than TQ_XML_ENCODING_MAX bytes or the
 * declaration is malformed. Does nothing for a null value. */
TQ_API void GetEncodingFromXMLDoc(const char *text, char *value) TQ_NOEXCEPT;

/* Sets *result to a new copy of text (release with free) whose declaration's
 * encoding="..." names the charset of code set codeSet (ISO-8859 names given
 * as their Windows equivalents), with the blanks after "?>" removed. The
 * declaration (from "?xml version=" to "?>", the value in double quotes)
 * must lie within the first 79 bytes of text. *result is null for a null
 * text, no such declaration or no memory. */
TQ_API void SetEncodingForXMLDoc(const char *text, int codeSet, char **result) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
