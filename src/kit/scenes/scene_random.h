#pragma once

#include <QRandomGenerator>

#include <functional>
#include <memory>

namespace vantel {

// The random source of an animated scene: uniform values in [0, 1). Seeded for repeatable runs (tests, screens),
// unseeded for the live interface, or any function a test feeds in.
class UniformSource
{
public:
    // Seeded from the system's entropy.
    UniformSource() : m_generator(std::make_shared<QRandomGenerator>(QRandomGenerator::securelySeeded())) {}
    explicit UniformSource(quint32 seed) : m_generator(std::make_shared<QRandomGenerator>(seed)) {}
    explicit UniformSource(std::function<double()> next) : m_next(std::move(next)) {}

    double next() { return m_next ? m_next() : m_generator->generateDouble(); }
    // a + u × (b − a) with u uniform in [0, 1).
    double pick(double a, double b) { return a + next() * (b - a); }
    // A random true or false.
    bool coin() { return next() < 0.5; }

private:
    std::shared_ptr<QRandomGenerator> m_generator;
    std::function<double()> m_next;
};

} // namespace vantel
