// The step search's order table.
#include "engine/methods/search_order.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace sepdrin {

std::vector<int> initialOrder(int layers)
{
    std::vector<int> order(static_cast<std::size_t>(layers) + 1);
    std::iota(order.begin(), order.end(), 0);
    return order;
}

void newRandomOrder(std::vector<int>& order, UniformRandom& random)
{
    // Each position takes one of the entries not yet placed: every line is tried once per pass.
    const std::size_t layers = order.size() - 1;
    for (std::size_t i = 0; i < layers; ++i) {
        const std::size_t remaining = layers - i;
        std::size_t pick = i + static_cast<std::size_t>(static_cast<double>(remaining) * random.next());
        std::swap(order[i], order[std::min(pick, layers - 1)]);
    }
}

}  // namespace sepdrin
