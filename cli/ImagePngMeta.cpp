// The PNG chunks kept, in libspng's own structures' bytes: they go only to another PNG, except
// the ICC profile, which goes anywhere (a profile from elsewhere is named "ICC profile").
#include <cstring>
#include <vector>

#include "cli/ImagePng.h"

namespace ocli::codec::png {

namespace {

// Copies the object's memory as it stands, in host byte order and with the struct's own layout, so
// only valueOf with the same T can turn it back.
template <class T>
std::string bytesOf(const T& v) {
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

// The size check keeps the memcpy within the entry's bytes. On a mismatch *v is left as it was and
// the caller treats the entry as not matching.
template <class T>
bool valueOf(const Metadata::Entry& e, T* v) {
    if (e.value.size() != sizeof *v) return false;
    std::memcpy(v, e.value.data(), sizeof *v);
    return true;
}

// Slot 0 is a filler, since the text types count from 1.
const char* const kTextTypes[] = {"", "tEXt", "zTXt", "iTXt"};  // by SPNG_TEXT, SPNG_ZTXT, SPNG_ITXT

// Keeps at most 79 characters, the longest keyword PNG allows, and terminates the copy even when
// it is cut.
void copyName(char (&to)[80], const std::string& from) {
    std::strncpy(to, from.c_str(), sizeof to - 1);
    to[sizeof to - 1] = '\0';
}

}  // namespace

// A colour or pHYs getter that returns non-zero just leaves its entry out; only the text chunks
// can make this fail.
bool readMetadata(spng_ctx* ctx, Metadata* m, std::string* error) {
    m->format = FileFormat::Png;
    spng_iccp iccp{};
    if (spng_get_iccp(ctx, &iccp) == 0) {
        m->icc.assign(iccp.profile, iccp.profile_len);
        m->entries.push_back({"iCCP", iccp.profile_name, ""});
    }
    uint8_t intent = 0;
    if (spng_get_srgb(ctx, &intent) == 0) m->entries.push_back({"sRGB", "", bytesOf(intent)});
    uint32_t gamma = 0;
    if (spng_get_gama_int(ctx, &gamma) == 0) m->entries.push_back({"gAMA", "", bytesOf(gamma)});
    spng_chrm_int chrm{};
    if (spng_get_chrm_int(ctx, &chrm) == 0) m->entries.push_back({"cHRM", "", bytesOf(chrm)});
    spng_phys phys{};
    if (spng_get_phys(ctx, &phys) == 0) m->entries.push_back({"pHYs", "", bytesOf(phys)});
    uint32_t n = 0;
    // The first call, with a null list, only asks for the count that sizes the vector for the
    // second.
    if (int r = spng_get_text(ctx, nullptr, &n); r == 0 && n > 0) {
        std::vector<spng_text> texts(n);
        if (int r2 = spng_get_text(ctx, texts.data(), &n)) return fail(error, "PNG text", r2);
        for (const spng_text& t : texts) {
            if (t.type < SPNG_TEXT || t.type > SPNG_ITXT) continue;
            std::string value(t.text, t.length);
            // iTXt: its compression flag, language and translated keyword before the text.
            if (t.type == SPNG_ITXT)
                value = std::string(1, static_cast<char>(t.compression_flag)) + t.language_tag + '\0' +
                        t.translated_keyword + '\0' + value;
            m->entries.push_back({kTextTypes[t.type], t.keyword, value});
        }
    } else if (r != 0 && r != SPNG_ECHUNKAVAIL) {
        return fail(error, "PNG text", r);
    }
    return true;
}

bool writeMetadata(spng_ctx* ctx, const Metadata& m, TextStore* store, std::string* error) {
    std::string profileName = "ICC profile";
    std::vector<spng_text>& texts = store->texts;
    std::vector<std::string>& parts = store->parts;
    // An iTXt entry adds two parts and other entries none, so this is enough when the store comes
    // in empty. Short strings may hold their characters inside the object, so moving them would
    // leave the tags dangling.
    parts.reserve(2 * m.entries.size());  // no reallocation: texts point into them
    for (const Metadata::Entry& e : m.entries) {
        if (m.format != FileFormat::Png) break;
        int r = 0;
        if (e.name == "iCCP") {
            // Only the name is taken here; the profile itself is set after the loop.
            profileName = e.type;
        } else if (uint8_t intent = 0; e.name == "sRGB" && valueOf(e, &intent)) {
            r = spng_set_srgb(ctx, intent);
        } else if (uint32_t gamma = 0; e.name == "gAMA" && valueOf(e, &gamma)) {
            r = spng_set_gama_int(ctx, gamma);
        } else if (spng_chrm_int chrm{}; e.name == "cHRM" && valueOf(e, &chrm)) {
            r = spng_set_chrm_int(ctx, &chrm);
        } else if (spng_phys phys{}; e.name == "pHYs" && valueOf(e, &phys)) {
            r = spng_set_phys(ctx, &phys);
        } else {
            spng_text t{};
            for (int k = SPNG_TEXT; k <= SPNG_ITXT; ++k)
                if (e.name == kTextTypes[k]) t.type = k;
            // Entries with an unknown name end up here, as do colour entries whose size did not
            // match, and are skipped.
            if (t.type == 0) continue;
            copyName(t.keyword, e.type);
            const char* text = e.value.c_str();
            std::size_t length = e.value.size();
            if (t.type == SPNG_ITXT) {
                // The search starts at 1 because the flag byte may itself be 0. In the 12-byte
                // example lang is 3 and translated is 9, so the text starts at 10 and is 2 long.
                const std::size_t lang = e.value.find('\0', 1), translated = e.value.find('\0', lang + 1);
                if (e.value.empty() || translated == std::string::npos) continue;
                t.compression_flag = static_cast<uint8_t>(e.value[0]);
                parts.push_back(e.value.substr(1, lang - 1));
                t.language_tag = &parts.back()[0];
                parts.push_back(e.value.substr(lang + 1, translated - lang - 1));
                t.translated_keyword = &parts.back()[0];
                text += translated + 1;
                length -= translated + 1;
            }
            t.text = const_cast<char*>(text);
            t.length = length;
            texts.push_back(t);
        }
        // Still 0 for iCCP and text entries, whose own set calls come after the loop.
        if (r != 0) return fail(error, "PNG " + e.name, r);
    }
    // Outside the loop, so a profile from another format is written too.
    if (!m.icc.empty()) {
        spng_iccp iccp{};
        copyName(iccp.profile_name, profileName);
        iccp.profile_len = m.icc.size();
        iccp.profile = const_cast<char*>(m.icc.data());
        if (int r = spng_set_iccp(ctx, &iccp)) return fail(error, "PNG iCCP", r);
    }
    // Passed on only once the list is complete, as push_back may move the array.
    if (!texts.empty())
        if (int r = spng_set_text(ctx, texts.data(), static_cast<uint32_t>(texts.size()))) return fail(error, "PNG text", r);
    return true;
}

}  // namespace ocli::codec::png
