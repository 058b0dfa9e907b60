/*
 * Writes trace lines to tracelog.txt only while trace_disabled is false. The formatted add renders
 * into a buffer and passes it to the string add, which opens the file in append mode for each
 * line. reset truncates the file to empty.
 */
#include "core/trace_log.h"

#include <cstdarg>
#include <cstdio>

bool trace_disabled = true;

namespace {
const char *const TRACE_FILE_NAME = "tracelog.txt";
const int TRACE_BUFFER_SIZE = 4096;
}

void CTraceLog::add(const char *format, ...)
{
    if (trace_disabled)
        return;

    char buffer[TRACE_BUFFER_SIZE];
    va_list values;
    va_start(values, format);
    // Output longer than 4095 characters is cut, since vsnprintf always leaves room for the
    // terminator.
    vsnprintf(buffer, sizeof buffer, format, values);
    va_end(values);

    add(std::string(buffer));
}

void CTraceLog::add(const std::string &text)
{
    if (trace_disabled)
        return;

    // If the file cannot be opened, the line is silently dropped.
    FILE *file = fopen(TRACE_FILE_NAME, "a");
    if (!file)
        return;
    fprintf(file, "%s\n", text.c_str());
    fclose(file);
}

void CTraceLog::reset()
{
    if (trace_disabled)
        return;

    FILE *file = fopen(TRACE_FILE_NAME, "w");
    if (file)
        fclose(file);
}
