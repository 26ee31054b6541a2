#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <vector>

namespace bw {

// Cuts numbered inputs on a few threads and hands them back on the calling thread in number
// order, each once every input before it is done, so what is printed about them reads as if
// they had been cut one after the other.
class InputPool final {
public:
    // The inputs, in chains: a chain is cut in its order by one thread (inputs whose pieces
    // could share names go in one), and the chains are begun in order of their first inputs.
    // One after the other in a single list: a folder's inputs mostly make a chain each.
    struct Chains {
        std::vector<qsizetype> inputs; // chain after chain
        std::vector<std::size_t> ends; // where each chain ends in inputs
        std::size_t size() const { return ends.size(); }
        bool empty() const { return ends.empty(); }
    };
    struct Work {
        std::function<void(qsizetype input)> cut;      // on any of the threads
        std::function<void(qsizetype input)> done;     // on the calling thread, in order
        std::function<void(qsizetype input)> awaiting; // the calling thread waits for input
        std::function<bool()> stop;                    // any thread: begin no more inputs
    };

    // Cuts on threads threads, the calling one among them, which hands the inputs back between
    // its own cuts. The chains hold inputs n, n + 1, ... each once. Returns when every thread
    // has ended; inputs not begun because of a stop are skipped.
    static void run(const Chains& chains, int threads, const Work& work);

    // The chains of inputs first, first + 1, ... whose pieces have these bases (see PiecePath):
    // inputs whose pieces could have one name go in one chain, in their order. grouped: the
    // record pieces are grouped (BASE_VALUE.json, ...).
    static Chains chainsOf(qsizetype first, const QStringList& pieceBases, bool grouped);

    // The cores this process may run on.
    static int availableCores();

private:
    class Run;
};

} // namespace bw
