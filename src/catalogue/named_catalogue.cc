/*
 * Turns a file argument into an opened catalogue plus the name to show in messages, reporting a
 * failed open itself and returning nullopt.
 */
#include "catalogue/named_catalogue.h"

#include "text/shown_file_name.h"

namespace diskcat::catalogue {

std::optional<NamedCatalogue> OpenNamedCatalogue(const std::string& file, const char* program, std::FILE* errors) {
  NamedCatalogue named;
  named.standard_input = file == "-";
  named.shown = named.standard_input ? "(standard input)" : text::ShownFileName(file);
  // For "-" nothing is opened here, so callers must test standard_input before using opened.
  if (named.standard_input) return named;
  named.opened = OpenCatalogue(file, CatalogueAccess::kReadOnly, CatalogueKind::kAnyReadable);
  if (!named.opened.fd) {
    std::fprintf(errors, "%s: %s: %s\n", program, named.shown.c_str(), named.opened.error.Reason().c_str());
    return std::nullopt;
  }
  // A notice is printed but does not stop the open.
  if (!named.opened.notice.empty()) {
    std::fprintf(errors, "%s: %s: %s\n", program, named.shown.c_str(), named.opened.notice.c_str());
  }
  return named;
}

}  // namespace diskcat::catalogue
