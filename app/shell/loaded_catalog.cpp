/*
 * Keeps a use count per SPICE kernel name in one shared list, raised by setSpiceKernels and
 * lowered by releaseSpiceKernels.
 */
#include "app/shell/loaded_catalog.h"

#include "app/catalog/catalog_values.h"

namespace {

int findKernel(const QList<QPair<QString, int>>& uses, const QString& kernel)
{
    for (int i = 0; i < uses.size(); ++i) {
        if (uses[i].first == kernel) {
            return i;
        }
    }
    return -1;
}

} // namespace

LoadedCatalog::LoadedCatalog(const QString& path)
    : m_path(path)
{
}

// Overwrites the stored names without giving back their uses, so release an earlier list first.
void LoadedCatalog::setSpiceKernels(const QStringList& kernels)
{
    m_spiceKernels = kernels;
    QList<QPair<QString, int>>& uses = spiceKernelUseList();
    for (const QString& kernel : kernels) {
        const int index = findKernel(uses, kernel);
        if (index >= 0) {
            ++uses[index].second;
        } else {
            uses.append({ kernel, 1 });
        }
    }
}

QStringList LoadedCatalog::releaseSpiceKernels()
{
    QStringList unused;
    QList<QPair<QString, int>>& uses = spiceKernelUseList();
    for (const QString& kernel : m_spiceKernels) {
        const int index = findKernel(uses, kernel);
        if (index < 0) {
            continue;
        }
        // A kernel counted twice by this record drops from 2 to 1, then is removed and reported
        // once.
        if (uses[index].second == 1) {
            uses.removeAt(index);
            unused.append(kernel);
        } else {
            --uses[index].second;
        }
    }
    // With the names cleared, a second release returns an empty list and lowers no count twice.
    m_spiceKernels.clear();
    return unused;
}
