/*
 * Parses a datafile with libxml2's push parser, block by block, and passes the header's name, the
 * games and the roms to a DatEvents as they go by. The callbacks share one ParseState: its stack
 * of open elements tells where the parser stands, and the first refusal stored there ends the
 * parse and becomes ParseDat's result. An empty result means the document was read to its end and
 * is well formed. Events sent before a refusal are not taken back, so the caller must look at the
 * result before relying on them.
 */
#include "identify/dat_xml.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "posix/error.h"
#include "posix/retry.h"

namespace diskcat::identify {
namespace {

// A string_view must not be built from a null pointer, so null becomes an empty view.
std::string_view Text(const xmlChar* text) {
  return text == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(text));
}

// Where the parser is in the datafile, and what it found wrong first.
struct ParseState {
  xmlParserCtxtPtr context = nullptr;
  DatEvents* events = nullptr;
  std::vector<std::string> open;  // the open elements, outermost first
  std::string header_name;
  std::uint64_t games = 0, roms = 0;
  std::string refusal;
};

ParseState& StateOf(void* user) { return *static_cast<ParseState*>(user); }

// Only the first reason is kept, since later ones may just follow from it. The element and text
// callbacks test `refusal` themselves and do nothing once it is set.
void Refuse(ParseState& state, const std::string& why) {
  if (!state.refusal.empty()) return;
  state.refusal = "line " + std::to_string(xmlSAX2GetLineNumber(state.context)) + ": " + why;
  xmlStopParser(state.context);
}

// True only when the open elements are exactly `path`, from the root down: inside datafile, game
// and one more element, {"datafile", "game"} no longer matches.
bool Within(const ParseState& state, std::initializer_list<std::string_view> path) {
  if (state.open.size() != path.size()) return false;
  std::size_t at = 0;
  for (std::string_view name : path) {
    if (state.open[at++] != name) return false;
  }
  return true;
}

// The value of attribute `name` among libxml2's five pointers an attribute (name, prefix, URI,
// value start, value end).
std::string_view Attribute(const xmlChar** attributes, int count, std::string_view name) {
  for (int i = 0; i < count; ++i) {
    const xmlChar** attribute = attributes + 5 * i;
    // The value is not NUL-ended, so its length comes from the two pointers. An attribute with a
    // prefix, such as x:name, is not taken for a plain one.
    if (Text(attribute[0]) == name && attribute[1] == nullptr) {
      return {reinterpret_cast<const char*>(attribute[3]), static_cast<std::size_t>(attribute[4] - attribute[3])};
    }
  }
  // A missing attribute thus looks the same as an empty one.
  return {};
}

void TakeRom(ParseState& state, const xmlChar** attributes, int count) {
  if (++state.roms > kMostRoms) return Refuse(state, "more than " + std::to_string(kMostRoms) + " roms");
  DatEvents::Rom rom{Attribute(attributes, count, "name"),   Attribute(attributes, count, "size"),
                     Attribute(attributes, count, "crc"),    Attribute(attributes, count, "md5"),
                     Attribute(attributes, count, "sha1"),   Attribute(attributes, count, "sha256"),
                     Attribute(attributes, count, "status")};
  if (rom.name.size() > kLongestName) return Refuse(state, "a rom name longer than " + std::to_string(kLongestName) + " bytes");
  state.events->RomOf(rom);
}

void StartElement(void* user, const xmlChar* local_name, const xmlChar* prefix, const xmlChar*, int, const xmlChar**,
                  int attribute_count, int, const xmlChar** attributes) {
  ParseState& state = StateOf(user);
  if (!state.refusal.empty()) return;
  const std::string_view name = Text(local_name);
  if (state.open.empty() && (prefix != nullptr || name != "datafile")) {
    return Refuse(state, "not a Logiqx datafile: its root element is <" + std::string(name) + ">");
  }
  // Both tests come before the element is pushed, so the paths name its parents and not the
  // element itself.
  const bool game = (name == "game" || name == "machine") && Within(state, {"datafile"});
  const bool rom = name == "rom" && (Within(state, {"datafile", "game"}) || Within(state, {"datafile", "machine"}));
  if (state.open.size() >= kDeepestNesting) {
    return Refuse(state, "elements nested deeper than " + std::to_string(kDeepestNesting));
  }
  // Elements of no interest are pushed too, because EndElement pops one name for each end tag;
  // skipping them would put the stack out of step.
  state.open.emplace_back(name);
  if (game) {
    if (++state.games > kMostGames) return Refuse(state, "more than " + std::to_string(kMostGames) + " games");
    const std::string_view game_name = Attribute(attributes, attribute_count, "name");
    if (game_name.size() > kLongestName) return Refuse(state, "a game name longer than " + std::to_string(kLongestName) + " bytes");
    state.events->Game(game_name);
  }
  if (rom) TakeRom(state, attributes, attribute_count);
}

void EndElement(void* user, const xmlChar*, const xmlChar*, const xmlChar*) {
  ParseState& state = StateOf(user);
  if (!state.refusal.empty() || state.open.empty()) return;
  // The name is sent at the end tag, when all its pieces are in, and before the pop, while the
  // path still includes it.
  if (Within(state, {"datafile", "header", "name"})) state.events->Header(state.header_name);
  state.open.pop_back();
}

// libxml2 may deliver one text in several calls, for instance around a reference: "A &amp; B"
// comes as "A ", "&" and " B". The pieces are joined in header_name, and the limit applies to
// their sum.
void Characters(void* user, const xmlChar* text, int length) {
  ParseState& state = StateOf(user);
  if (!state.refusal.empty() || !Within(state, {"datafile", "header", "name"})) return;
  if (state.header_name.size() + static_cast<std::size_t>(length) > kLongestName) {
    return Refuse(state, "a header name longer than " + std::to_string(kLongestName) + " bytes");
  }
  state.header_name.append(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
}

// An entity could expand to gigabytes ("billion laughs"): a DAT has no business declaring one, so
// the first declaration ends the parse before any reference to it could be expanded.
void EntityDeclaration(void* user, const xmlChar* name, int, const xmlChar*, const xmlChar*, xmlChar*) {
  Refuse(StateOf(user), "declares the entity \"" + std::string(Text(name)) + "\" (entities are refused)");
}

void EntityReference(void* user, const xmlChar* name) {
  Refuse(StateOf(user), "refers to the entity &" + std::string(Text(name)) + "; (entities are refused)");
}

// Only the five entities of XML itself (&amp; and the like) are known.
xmlEntityPtr PredefinedOnly(void*, const xmlChar* name) { return xmlGetPredefinedEntity(name); }

// Warnings pass, but errors libxml2 could recover from refuse the DAT just as fatal ones do. The
// parser is not stopped here; ParseDat's loop ends after the current block.
void ParserError(void* user, xmlErrorPtr error) {
  if (error == nullptr || error->level < XML_ERR_ERROR) return;
  ParseState& state = StateOf(user);
  if (!state.refusal.empty()) return;
  std::string message = error->message != nullptr ? error->message : "malformed XML";
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  state.refusal = "line " + std::to_string(error->line) + ": " + message;
}

// Zeroed members are callbacks left out, whose events are ignored. Without the SAX2 mark in
// `initialized`, libxml2 would not use startElementNs, endElementNs or serror.
xmlSAXHandler Handler() {
  xmlSAXHandler handler;
  std::memset(&handler, 0, sizeof handler);
  handler.initialized = XML_SAX2_MAGIC;
  handler.startElementNs = StartElement;
  handler.endElementNs = EndElement;
  handler.characters = Characters;
  handler.entityDecl = EntityDeclaration;
  handler.reference = EntityReference;
  handler.getEntity = PredefinedOnly;
  handler.getParameterEntity = PredefinedOnly;
  handler.serror = ParserError;
  return handler;
}

}  // namespace

std::string ParseDat(int fd, DatEvents& events) {
  xmlSAXHandler handler = Handler();
  ParseState state;
  state.events = &events;
  // No input is given yet, so no callback can run before state.context is set, which Refuse
  // depends on.
  state.context = xmlCreatePushParserCtxt(&handler, &state, nullptr, 0, nullptr);
  if (state.context == nullptr) return "out of memory";
  // No network, no DTD loaded or validated, no entity substituted, no XInclude, and libxml2's
  // own limits on the size of names and text kept (no XML_PARSE_HUGE).
  xmlCtxtUseOptions(state.context, XML_PARSE_NONET | XML_PARSE_NOCDATA);
  std::vector<char> block(1 << 16);
  bool ended = false;
  std::uint64_t bytes = 0;
  while (state.refusal.empty() && !ended) {
    const ssize_t got = posix::RetryInterrupted([&] { return ::read(fd, block.data(), block.size()); });
    if (got < 0) {
      state.refusal = posix::ErrorOf(errno).Reason();
      break;
    }
    // A read of 0 bytes still goes to xmlParseChunk, with its last argument 1: that tells libxml2
    // the input is over, so that it can notice elements left open.
    ended = got == 0;
    bytes += static_cast<std::uint64_t>(got);
    if (ended && bytes == 0) state.refusal = "empty: no datafile";
    if (!state.refusal.empty()) break;
    xmlParseChunk(state.context, block.data(), static_cast<int>(got), ended ? 1 : 0);
  }
  // Catches a document found malformed without an error having set a reason.
  if (state.refusal.empty() && !state.context->wellFormed) state.refusal = "malformed XML";
  // libxml2 makes a document of its own to hold a declared entity even for a SAX parse, and
  // leaves it to the caller.
  if (state.context->myDoc != nullptr) xmlFreeDoc(state.context->myDoc);
  // Freeing the context does not free its document, and the pointer to that is read from the
  // context, so the context goes last.
  xmlFreeParserCtxt(state.context);
  return state.refusal;
}

}  // namespace diskcat::identify
