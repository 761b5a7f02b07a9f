// Finds a symbol of libtq that is not exported (hidden visibility) through
// the library file's own symbol table, so that a test can reach internals
// that no public call sets (the set of served descriptors, the cleanup
// registry). Null when the library was stripped.
#pragma once

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace tqtest {

// anchor: any exported function of the library.
inline void *hidden_symbol(void *anchor, const char *name) {
    Dl_info info{};
    link_map *map = nullptr;
    if (!dladdr1(anchor, &info, reinterpret_cast<void **>(&map), RTLD_DL_LINKMAP) || !map)
        return nullptr;
    int fd = open(info.dli_fname, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st{};
    void *file = MAP_FAILED;
    if (fstat(fd, &st) == 0) file = mmap(nullptr, st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (file == MAP_FAILED) return nullptr;
    const auto *base = static_cast<const char *>(file);
    const auto *eh = reinterpret_cast<const Elf64_Ehdr *>(base);
    const auto *sh = reinterpret_cast<const Elf64_Shdr *>(base + eh->e_shoff);
    void *found = nullptr;
    for (int i = 0; i < eh->e_shnum && !found; ++i) {
        if (sh[i].sh_type != SHT_SYMTAB) continue;
        const auto *syms = reinterpret_cast<const Elf64_Sym *>(base + sh[i].sh_offset);
        const char *names = base + sh[sh[i].sh_link].sh_offset;
        size_t count = sh[i].sh_size / sizeof(Elf64_Sym);
        for (size_t k = 0; k < count; ++k) {
            if (syms[k].st_shndx != SHN_UNDEF && std::strcmp(names + syms[k].st_name, name) == 0) {
                found = reinterpret_cast<void *>(map->l_addr + syms[k].st_value);
                break;
            }
        }
    }
    munmap(file, st.st_size);
    return found;
}

}  // namespace tqtest
