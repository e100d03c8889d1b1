#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ByteReader.h"

namespace stamp {

// A resource type, name or language: a number or a string.
struct ResourceKey {
    bool named = false;
    std::uint16_t id = 0;
    std::u16string name;

    static ResourceKey number(std::uint16_t id) { return {false, id, {}}; }
    bool operator==(const ResourceKey& other) const {
        return named == other.named && id == other.id && name == other.name;
    }
    bool operator!=(const ResourceKey& other) const { return !(*this == other); }
    // Table order: names first (by code unit), then numbers ascending.
    bool operator<(const ResourceKey& other) const;
};

struct Resource {
    ResourceKey type;
    ResourceKey name;
    ResourceKey language;
    std::uint32_t codePage = 0;
    Bytes data;
};

namespace resource_type {
constexpr std::uint16_t icon = 3;
constexpr std::uint16_t iconGroup = 14;
constexpr std::uint16_t version = 16;
constexpr std::uint16_t manifest = 24;
} // namespace resource_type

// The contents of a resource section: a type / name / language tree whose
// leaves are data entries. The entries keep the order of their data.
class ResourceTree {
public:
    // Reads a resource section that is loaded at sectionRva; the data of
    // every entry must lie inside it.
    static ResourceTree parse(const Bytes& section, std::uint32_t sectionRva);

    // The section for sectionRva: every directory table (breadth first),
    // then the data entries, the name strings and the data, each data block
    // 8-byte aligned, the whole padded to 8 bytes.
    Bytes build(std::uint32_t sectionRva) const;

    std::vector<Resource>& resources() { return entries; }
    const std::vector<Resource>& resources() const { return entries; }
    // Removes every resource of the type.
    void removeType(std::uint16_t type);
    void add(Resource resource) { entries.push_back(std::move(resource)); }
    const Resource* find(std::uint16_t type) const;

private:
    std::vector<Resource> entries;
};

} // namespace stamp
