/*
 * One search decides the form: a field without special characters, even an empty one, is appended
 * unquoted.
 */
#include "text/csv_field.h"

namespace diskcat::text {

void AppendCsvField(std::string_view field, std::string& out) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.append(field);
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace diskcat::text
