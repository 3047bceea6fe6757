#include "memcheck_report.hpp"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <memory>

namespace {

bool named(const xmlNode *node, const char *name)
{
    // The type is tested first because the whitespace between elements shows up as text nodes
    // among the children.
    return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char *>(node->name), name) == 0;
}

const xmlNode *child(const xmlNode *node, const char *name)
{
    for (const xmlNode *c = node->children; c != nullptr; c = c->next)
        if (named(c, name))
            return c;
    return nullptr;
}

std::string text_of(const xmlNode *node)
{
    if (node == nullptr)
        return {};
    // xmlNodeGetContent hands over an allocated copy, which must be released with xmlFree.
    const std::unique_ptr<xmlChar, decltype(xmlFree)> text(xmlNodeGetContent(node), xmlFree);
    return text ? reinterpret_cast<const char *>(text.get()) : "";
}

std::string frame_of(const xmlNode *frame)
{
    // The function name comes first, or the object file where there is none, then the source
    // position if known: "main (a.cpp:12)".
    std::string said = text_of(child(frame, "fn"));
    if (said.empty())
        said = text_of(child(frame, "obj"));
    if (const xmlNode *file = child(frame, "file"))
        said += " (" + text_of(file) + ":" + text_of(child(frame, "line")) + ")";
    return said;
}

MemcheckError error_of(const xmlNode *error)
{
    MemcheckError found;
    found.kind = text_of(child(error, "kind"));
    // A leak tells its loss in <xwhat><text>, other errors in <what>.
    const xmlNode *xwhat = child(error, "xwhat");
    found.what = xwhat != nullptr ? text_of(child(xwhat, "text")) : text_of(child(error, "what"));
    if (xwhat != nullptr) {
        found.leaked_bytes = text_of(child(xwhat, "leakedbytes"));
        found.leaked_blocks = text_of(child(xwhat, "leakedblocks"));
    }
    // Only the first stack is read, and its frames keep the report's order; an error may carry
    // further stacks.
    if (const xmlNode *stack = child(error, "stack"))
        for (const xmlNode *frame = stack->children; frame != nullptr; frame = frame->next)
            if (named(frame, "frame"))
                found.frames.push_back(frame_of(frame));
    return found;
}

MemcheckError fatal_signal_of(const xmlNode *signal)
{
    MemcheckError found = error_of(signal);
    found.kind = text_of(child(signal, "signame"));
    found.what = text_of(child(signal, "event"));
    if (const std::string address = text_of(child(signal, "siaddr")); !address.empty())
        found.what += " at address " + address;
    return found;
}

} // namespace

std::optional<MemcheckReport> read_memcheck_report(const std::string &xml)
{
    // No network and no entities expanded: the text may be anything.
    const std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "memcheck.xml", nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        xmlFreeDoc);
    if (!doc)
        return std::nullopt;
    const xmlNode *root = xmlDocGetRootElement(doc.get());
    if (root == nullptr || !named(root, "valgrindoutput") || text_of(child(root, "protocoltool")) != "memcheck")
        return std::nullopt;
    MemcheckReport report;
    for (const xmlNode *node = root->children; node != nullptr; node = node->next) {
        if (named(node, "status"))
            report.finished = text_of(child(node, "state")) == "FINISHED";
        else if (named(node, "error"))
            report.errors.push_back(error_of(node));
        else if (named(node, "fatal_signal"))
            report.fatal_signal = fatal_signal_of(node);
    }
    return report;
}
