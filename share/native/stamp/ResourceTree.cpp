#include "ResourceTree.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "ByteWriter.h"
#include "StampError.h"
#include "StampLimits.h"

namespace stamp {

namespace {

constexpr std::uint32_t subdirectoryFlag = 0x80000000;
constexpr std::uint32_t nameFlag = 0x80000000;
constexpr std::size_t tableHeaderSize = 16;
constexpr std::size_t tableEntrySize = 8;
constexpr std::size_t dataEntrySize = 16;
constexpr int levels = 3;  // type, name, language

struct Leaf {
    ResourceKey keys[levels];
    std::uint32_t dataRva;
    std::uint32_t size;
    Resource resource;
};

class Parser {
public:
    Parser(const Bytes& section, std::uint32_t rva)
        : in(section, "resource section"), sectionRva(rva) {}

    void table(std::uint32_t offset, int level, ResourceKey* path, std::vector<Leaf>& leaves) {
        // Each table may be reached once: a loop or a shared table is damage.
        if (!visited.insert(offset).second) {
            in.fail("a directory table is reached twice");
        }
        const std::size_t count = std::size_t{in.u16(offset + 12)} + in.u16(offset + 14);
        in.require(offset, tableHeaderSize + count * tableEntrySize);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t entry = offset + tableHeaderSize + i * tableEntrySize;
            path[level] = key(in.u32(entry));
            const std::uint32_t target = in.u32(entry + 4);
            const bool isTable = (target & subdirectoryFlag) != 0;
            if (isTable != (level < levels - 1)) {
                in.fail("the tree is not three levels deep");
            }
            if (isTable) {
                table(target & ~subdirectoryFlag, level + 1, path, leaves);
            } else if (leaves.size() == limits::resources) {
                in.fail("holds more than " + std::to_string(limits::resources) + " resources");
            } else {
                leaves.push_back(leaf(target, path));
            }
        }
    }

    // The leaves' data. Entries may share their data: the sum bounds what
    // is copied, checked before anything is.
    void copyData(std::vector<Leaf>& leaves) const {
        std::uint64_t total = 0;
        for (const Leaf& leaf : leaves) {
            total += leaf.size;
        }
        if (total > limits::resourceBytes) {
            in.fail("its resources hold more than " + std::to_string(limits::resourceBytes / limits::mebibyte) +
                    " MiB");
        }
        for (Leaf& leaf : leaves) {
            leaf.resource.data = in.slice(leaf.dataRva - sectionRva, leaf.size);
        }
    }

private:
    ResourceKey key(std::uint32_t field) const {
        if ((field & nameFlag) == 0) {
            if (field > 0xFFFF) {
                in.fail("a resource number is above 65535");
            }
            return ResourceKey::number(static_cast<std::uint16_t>(field));
        }
        const std::uint32_t offset = field & ~nameFlag;
        const std::size_t length = in.u16(offset);
        in.require(offset + 2, length * 2);
        ResourceKey result;
        result.named = true;
        for (std::size_t i = 0; i < length; ++i) {
            result.name += static_cast<char16_t>(in.u16(offset + 2 + i * 2));
        }
        return result;
    }

    Leaf leaf(std::uint32_t offset, const ResourceKey* path) const {
        Leaf result;
        std::copy(path, path + levels, result.keys);
        result.dataRva = in.u32(offset);
        const std::uint32_t size = in.u32(offset + 4);
        result.resource.codePage = in.u32(offset + 8);
        if (result.dataRva < sectionRva) {
            in.fail("a resource's data lies before the section");
        }
        in.require(result.dataRva - sectionRva, size);
        result.size = size;
        result.resource.type = path[0];
        result.resource.name = path[1];
        result.resource.language = path[2];
        return result;
    }

    ByteReader in;
    std::uint32_t sectionRva;
    std::set<std::uint32_t> visited;
};

using Path = std::vector<ResourceKey>;

} // namespace

bool ResourceKey::operator<(const ResourceKey& other) const {
    if (named != other.named) {
        return named;
    }
    return named ? name < other.name : id < other.id;
}

ResourceTree ResourceTree::parse(const Bytes& section, std::uint32_t sectionRva) {
    Parser parser(section, sectionRva);
    std::vector<Leaf> leaves;
    ResourceKey path[levels];
    parser.table(0, 0, path, leaves);
    parser.copyData(leaves);
    std::stable_sort(leaves.begin(), leaves.end(),
                     [](const Leaf& a, const Leaf& b) { return a.dataRva < b.dataRva; });
    ResourceTree tree;
    for (Leaf& leaf : leaves) {
        tree.entries.push_back(std::move(leaf.resource));
    }
    return tree;
}

void ResourceTree::removeType(std::uint16_t type) {
    const ResourceKey key = ResourceKey::number(type);
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&key](const Resource& r) { return r.type == key; }),
                  entries.end());
}

const Resource* ResourceTree::find(std::uint16_t type) const {
    const ResourceKey key = ResourceKey::number(type);
    for (const Resource& resource : entries) {
        if (resource.type == key) {
            return &resource;
        }
    }
    return nullptr;
}

Bytes ResourceTree::build(std::uint32_t sectionRva) const {
    // The tree: for each level, the tables in order, each a sorted map from
    // key to the next level (or, at the last level, the entry's index).
    std::map<ResourceKey, std::map<ResourceKey, std::map<ResourceKey, std::size_t>>> tree;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Resource& r = entries[i];
        auto& languages = tree[r.type][r.name];
        if (!languages.emplace(r.language, i).second) {
            throw StampError("two resources share a type, name and language");
        }
    }

    // Offsets of the tables, breadth first; then the data entries in tree order.
    std::size_t offset = tableHeaderSize + tree.size() * tableEntrySize;
    std::map<Path, std::size_t> tableAt;
    tableAt[{}] = 0;
    for (const auto& [type, names] : tree) {
        tableAt[{type}] = offset;
        offset += tableHeaderSize + names.size() * tableEntrySize;
    }
    std::vector<std::size_t> leafOrder;
    for (const auto& [type, names] : tree) {
        for (const auto& [name, languages] : names) {
            tableAt[{type, name}] = offset;
            offset += tableHeaderSize + languages.size() * tableEntrySize;
            for (const auto& language : languages) {
                leafOrder.push_back(language.second);
            }
        }
    }
    std::vector<std::size_t> dataEntryAt(entries.size());
    for (const std::size_t index : leafOrder) {
        dataEntryAt[index] = offset;
        offset += dataEntrySize;
    }
    // Name strings, each once.
    std::map<std::u16string, std::size_t> stringAt;
    const auto addString = [&](const ResourceKey& key) {
        if (key.named && stringAt.emplace(key.name, offset).second) {
            offset += 2 + key.name.size() * 2;
        }
    };
    for (const Resource& r : entries) {
        addString(r.type);
        addString(r.name);
        addString(r.language);
    }
    // Data blocks in the entries' order.
    std::vector<std::size_t> dataAt(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        offset = static_cast<std::size_t>(alignUp(offset, 8));
        dataAt[i] = offset;
        offset += entries[i].data.size();
    }
    const std::size_t total = static_cast<std::size_t>(alignUp(offset, 8));
    if (total + std::uint64_t{sectionRva} > 0xFFFFFFFFu) {
        throw StampError("the resources do not fit the image");
    }

    Bytes out(total, 0);
    const auto keyField = [&stringAt](const ResourceKey& key) -> std::uint32_t {
        return key.named ? nameFlag | static_cast<std::uint32_t>(stringAt.at(key.name)) : key.id;
    };
    const auto writeTable = [&](std::size_t at, std::size_t namedCount, std::size_t idCount) {
        put16(out, at + 12, static_cast<std::uint16_t>(namedCount));
        put16(out, at + 14, static_cast<std::uint16_t>(idCount));
    };
    const auto counts = [](const auto& map) {
        std::size_t named = 0;
        for (const auto& item : map) {
            named += item.first.named ? 1 : 0;
        }
        if (map.size() > 0xFFFF) {
            throw StampError("too many resources in one table");
        }
        return std::make_pair(named, map.size() - named);
    };
    const auto writeEntry = [&](std::size_t table, std::size_t index, const ResourceKey& key,
                                std::uint32_t target) {
        const std::size_t at = table + tableHeaderSize + index * tableEntrySize;
        put32(out, at, keyField(key));
        put32(out, at + 4, target);
    };

    {
        const auto [named, ids] = counts(tree);
        writeTable(0, named, ids);
    }
    std::size_t typeIndex = 0;
    for (const auto& [type, names] : tree) {
        const std::size_t typeTable = tableAt.at({type});
        writeEntry(0, typeIndex++, type, subdirectoryFlag | static_cast<std::uint32_t>(typeTable));
        const auto [named, ids] = counts(names);
        writeTable(typeTable, named, ids);
        std::size_t nameIndex = 0;
        for (const auto& [name, languages] : names) {
            const std::size_t nameTable = tableAt.at({type, name});
            writeEntry(typeTable, nameIndex++, name, subdirectoryFlag | static_cast<std::uint32_t>(nameTable));
            const auto [namedLanguages, idLanguages] = counts(languages);
            writeTable(nameTable, namedLanguages, idLanguages);
            std::size_t languageIndex = 0;
            for (const auto& [language, index] : languages) {
                writeEntry(nameTable, languageIndex++, language, static_cast<std::uint32_t>(dataEntryAt[index]));
            }
        }
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The data entries hold image addresses, not section offsets.
        put32(out, dataEntryAt[i], sectionRva + static_cast<std::uint32_t>(dataAt[i]));
        put32(out, dataEntryAt[i] + 4, static_cast<std::uint32_t>(entries[i].data.size()));
        put32(out, dataEntryAt[i] + 8, entries[i].codePage);
        std::copy(entries[i].data.begin(), entries[i].data.end(), out.begin() + dataAt[i]);
    }
    for (const auto& [text, at] : stringAt) {
        put16(out, at, static_cast<std::uint16_t>(text.size()));
        for (std::size_t k = 0; k < text.size(); ++k) {
            put16(out, at + 2 + k * 2, static_cast<std::uint16_t>(text[k]));
        }
    }
    return out;
}

} // namespace stamp
