// Adds transform properties to a HEIF or AVIF file that a tool wrote, for
// tests of pictures the encoders at hand cannot turn themselves (heif-enc
// writes no rotation or mirror).
//
// A HEIF file is a row of boxes (32-bit big-endian size including the 8-byte
// header, then a 4-character type). The top-level `meta` box holds `pitm`
// (the primary item), `iloc` (where each item's data lies) and `iprp`, which
// holds `ipco` (the properties, numbered from 1 in order) and `ipma` (which
// properties each item has). A property is given to the primary item by
// appending its box to `ipco` and its number to the item's `ipma` entry;
// every box around the two grows by what went in, and as the file grew inside
// `meta`, item data after it (in `mdat`) now lies that much further on.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace heifbox {

using Bytes = std::vector<uint8_t>;

// `irot`: turned anticlockwise by a multiple of 90 degrees.
inline Bytes Rotation(int quarterTurnsAnticlockwise) {
  return {0, 0, 0, 9, 'i', 'r', 'o', 't', static_cast<uint8_t>(quarterTurnsAnticlockwise & 3)};
}

// `imir`: 0 exchanges top and bottom, 1 left and right (as libheif and
// avifenc read it).
inline Bytes Mirror(int mode) {
  return {0, 0, 0, 9, 'i', 'm', 'i', 'r', static_cast<uint8_t>(mode & 1)};
}

namespace detail {

inline uint64_t Get(const Bytes& f, size_t at, size_t n) {
  if (at + n > f.size()) throw std::runtime_error("a box runs past the end of the file");
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) v = v << 8 | f[at + i];
  return v;
}

inline void Put(Bytes& f, size_t at, size_t n, uint64_t v) {
  for (size_t i = n; i-- > 0; v >>= 8) f[at + i] = static_cast<uint8_t>(v);
}

struct Box {
  size_t at = 0;    // of its header
  size_t size = 0;  // with the header
  size_t body() const { return at + 8; }
  size_t end() const { return at + size; }
};

// The first child of the given type in [from, to); size 0 if there is none.
inline Box Find(const Bytes& f, size_t from, size_t to, const char* type) {
  for (size_t at = from; at + 8 <= to;) {
    size_t size = Get(f, at, 4);
    if (size == 0) size = to - at;  // runs to the end
    if (size < 8 || at + size > to)
      throw std::runtime_error("box sizes this helper does not handle (64-bit or broken)");
    if (std::string(f.begin() + static_cast<long>(at) + 4, f.begin() + static_cast<long>(at) + 8) ==
        type)
      return {at, size};
    at += size;
  }
  return {};
}

inline Box Need(const Bytes& f, size_t from, size_t to, const char* type) {
  const Box b = Find(f, from, to, type);
  if (b.size == 0) throw std::runtime_error(std::string("no ") + type + " box");
  return b;
}

}  // namespace detail

// The file with `properties` (whole boxes, as Rotation and Mirror give)
// associated with its primary item, after any it has, in the order given: the
// order in which a reader applies them. With `first`, they go before those it
// has (its size among them), as some encoders list transforms. Throws
// std::runtime_error on a layout it does not handle.
inline Bytes WithPrimaryProperties(Bytes f, const std::vector<Bytes>& properties,
                                   bool first = false) {
  using namespace detail;
  const Box meta = Need(f, 0, f.size(), "meta");
  const size_t children = meta.body() + 4;  // meta is a full box: version, flags
  const Box pitm = Need(f, children, meta.end(), "pitm");
  const uint32_t primary = static_cast<uint32_t>(f[pitm.body()] == 0 ? Get(f, pitm.body() + 4, 2)
                                                                     : Get(f, pitm.body() + 4, 4));
  const Box iprp = Need(f, children, meta.end(), "iprp");
  const Box ipco = Need(f, iprp.body(), iprp.end(), "ipco");
  const Box ipma = Need(f, iprp.body(), iprp.end(), "ipma");

  // The new properties' numbers follow those ipco has.
  uint32_t count = 0;
  for (size_t at = ipco.body(); at < ipco.end(); at += Get(f, at, 4)) ++count;
  Bytes newProperties;
  for (const Bytes& p : properties) newProperties.insert(newProperties.end(), p.begin(), p.end());

  // ipma: version 0 has 16-bit item numbers, 1 32-bit ones; flag bit 0 gives
  // 2-byte associations (essential bit, 15-bit property number), else 1 byte
  // (essential bit, 7-bit number). Transforms are marked essential: a reader
  // that cannot apply them must not show the picture at all.
  const unsigned version = f[ipma.body()];
  const bool wide = (f[ipma.body() + 3] & 1) != 0;
  const size_t idSize = version < 1 ? 2 : 4, assocSize = wide ? 2 : 1;
  Bytes associations;
  for (size_t i = 0; i < properties.size(); ++i) {
    const uint32_t number = count + 1 + static_cast<uint32_t>(i);
    if (number >= (wide ? 0x8000u : 0x80u))
      throw std::runtime_error("no room for another property number");
    associations.resize(associations.size() + assocSize);
    Put(associations, associations.size() - assocSize, assocSize,
        number | (wide ? 0x8000u : 0x80u));
  }
  const size_t entries = ipma.body() + 4;
  const uint64_t entryCount = Get(f, entries, 4);
  size_t at = entries + 4, assocAt = 0, assocCountAt = 0;
  for (uint64_t e = 0; e < entryCount; ++e) {
    const uint64_t item = Get(f, at, idSize);
    const size_t n = static_cast<size_t>(Get(f, at + idSize, 1));
    if (item == primary) {
      assocCountAt = at + idSize;
      assocAt = assocCountAt + 1 + (first ? 0 : n * assocSize);
    }
    at += idSize + 1 + n * assocSize;
  }
  if (assocAt == 0) throw std::runtime_error("the primary item has no ipma entry");
  if (Get(f, assocCountAt, 1) + properties.size() > 255)
    throw std::runtime_error("too many associations");
  const size_t grown = newProperties.size() + associations.size();

  // iloc: where item data lies. Version 0 and construction method 0 (1 and 2
  // may name others) are offsets into this file; those past meta move on.
  // Data in idat (method 1) is counted from idat and stays.
  {
    const Box iloc = Need(f, children, meta.end(), "iloc");
    size_t p = iloc.body();
    const unsigned v = f[p];
    p += 4;
    const size_t offsetSize = f[p] >> 4, lengthSize = f[p] & 15;
    const size_t baseSize = f[p + 1] >> 4, indexSize = v >= 1 ? (f[p + 1] & 15) : 0;
    p += 2;
    const size_t itemId = v < 2 ? 2 : 4;
    const uint64_t items = Get(f, p, itemId);
    p += itemId;
    for (uint64_t i = 0; i < items; ++i) {
      p += itemId;
      unsigned method = 0;
      if (v >= 1) method = static_cast<unsigned>(Get(f, p, 2) & 15), p += 2;
      const uint64_t dataReference = Get(f, p, 2);
      p += 2;
      const size_t baseAt = p;
      const uint64_t base = Get(f, p, baseSize);
      p += baseSize;
      const uint64_t extents = Get(f, p, 2);
      p += 2;
      for (uint64_t x = 0; x < extents; ++x) {
        p += indexSize;
        const uint64_t offset = Get(f, p, offsetSize);
        if (method == 0 && dataReference == 0 && base + offset >= meta.end()) {
          if (offsetSize > 0)
            Put(f, p, offsetSize, offset + grown);
          else if (baseSize > 0 && extents == 1)
            Put(f, baseAt, baseSize, base + grown);
          else
            throw std::runtime_error("an item offset with no field to move");
        }
        p += offsetSize + lengthSize;
      }
    }
  }

  // The counts, then every enclosing box's size, then the bytes themselves,
  // the later position first so the earlier stays valid.
  Put(f, assocCountAt, 1, Get(f, assocCountAt, 1) + properties.size());
  Put(f, ipco.at, 4, ipco.size + newProperties.size());
  Put(f, ipma.at, 4, ipma.size + associations.size());
  Put(f, iprp.at, 4, iprp.size + grown);
  Put(f, meta.at, 4, meta.size + grown);
  const auto insert = [&f](size_t where, const Bytes& b) {
    f.insert(f.begin() + static_cast<long>(where), b.begin(), b.end());
  };
  if (assocAt > ipco.end()) {
    insert(assocAt, associations);
    insert(ipco.end(), newProperties);
  } else {
    insert(ipco.end(), newProperties);
    insert(assocAt, associations);
  }
  return f;
}

}  // namespace heifbox
