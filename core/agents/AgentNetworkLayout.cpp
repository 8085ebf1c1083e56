// The network chart's force layout: link springs, pairwise repulsion, a
// pull to the centre and collision, run for a fixed number of ticks. It
// draws no random numbers (coincident points are parted by an offset derived
// from their indexes), so equal inputs give equal outputs and the chart may
// memoise. Everything lives in flat arrays indexed by node: the pair loops,
// ticks x n^2 visits, touch no container but those.
#include "core/agents/AgentNetwork.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pelmar::AgentNetwork {

namespace {

constexpr double goldenAngle = 2.399963229728653;
constexpr double seedSpacing = 56;
constexpr double restLength = 160;
constexpr double repulsion = -900;
constexpr double repulsionReach2 = 480.0 * 480.0;
constexpr double collisionReach = 112;
constexpr double collisionReach2 = collisionReach * collisionReach;
constexpr double damping = 0.6;
constexpr double margin = 64;

struct Link {
    int source;
    int target;
    double strength;
    double bias;
};

// A tiny offset for two points that coincide, the same on every run.
inline void jiggle(int i, int j, double& dx, double& dy)
{
    const double a = double((qint64(i) * 7919 + qint64(j) * 104729) % 628) / 100;
    dx = std::cos(a) * 1e-6;
    dy = std::sin(a) * 1e-6;
}

double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0;
}

} // namespace

QHash<QString, Point> layout(const QStringList& ids, const QList<Edge>& edgeList, int ticks, double width,
                             double height)
{
    // A canvas of no size or no number still gets finite positions.
    width = finiteOrZero(width);
    height = finiteOrZero(height);
    ticks = std::max(ticks, 0);
    const int n = int(ids.size());
    QHash<QString, Point> result;
    if (n == 0)
        return result;
    if (n == 1) {
        result.insert(ids.front(), {width * 0.5, height * 0.5});
        return result;
    }

    QHash<QString, int> index;
    index.reserve(n);
    for (int k = 0; k < n; ++k)
        index.insert(ids[k], k);

    std::vector<double> x(n), y(n), vx(n, 0.0), vy(n, 0.0), sx(n), sy(n);
    for (int k = 0; k < n; ++k) {
        const double angle = k * goldenAngle;
        const double radius = seedSpacing * std::sqrt(k + 0.5);
        x[k] = radius * std::cos(angle);
        y[k] = radius * std::sin(angle);
    }

    std::vector<Link> links;
    std::vector<int> degree(n, 0);
    for (const Edge& edge : edgeList) {
        const auto s = index.constFind(edge.sourceId);
        const auto t = index.constFind(edge.targetId);
        if (s == index.cend() || t == index.cend() || *s == *t)
            continue;
        links.push_back({*s, *t, 0, 0});
        ++degree[*s];
        ++degree[*t];
    }
    for (Link& link : links) {
        const double ds = degree[link.source], dt = degree[link.target];
        link.strength = 1 / std::min(ds, dt);
        link.bias = ds / (ds + dt);
    }

    double alpha = 1;
    const double decay = ticks > 0 ? 1 - std::pow(0.001, 1.0 / ticks) : 0;
    double aspect = width / height;
    if (std::isnan(aspect))
        aspect = 1;
    aspect = std::clamp(aspect, 0.4, 2.5);
    const double kx = 0.06 / aspect;
    const double ky = 0.06 * aspect;

    double* const px = x.data();
    double* const py = y.data();
    double* const pvx = vx.data();
    double* const pvy = vy.data();
    double* const psx = sx.data();
    double* const psy = sy.data();

    for (int tick = 0; tick < ticks; ++tick) {
        alpha += (0 - alpha) * decay;

        for (const Link& link : links) {
            const int s = link.source, t = link.target;
            double dx = (px[t] + pvx[t]) - (px[s] + pvx[s]);
            double dy = (py[t] + pvy[t]) - (py[s] + pvy[s]);
            if (dx == 0 && dy == 0)
                jiggle(s, t, dx, dy);
            const double l = std::sqrt(dx * dx + dy * dy);
            const double f = link.strength * alpha * (l - restLength) / l;
            pvx[t] -= dx * f * link.bias;
            pvy[t] -= dy * f * link.bias;
            pvx[s] += dx * f * (1 - link.bias);
            pvy[s] += dy * f * (1 - link.bias);
        }

        const double push = alpha * repulsion;
        for (int i = 0; i < n; ++i) {
            const double xi = px[i], yi = py[i];
            double vxi = pvx[i], vyi = pvy[i];
            for (int j = i + 1; j < n; ++j) {
                double dx = px[j] - xi;
                double dy = py[j] - yi;
                if (dx == 0 && dy == 0)
                    jiggle(i, j, dx, dy);
                const double q = dx * dx + dy * dy;
                // Pairs out of reach add nothing; a select instead of a
                // branch, since about half the pairs of a settled chart are
                // in reach and the branch would mispredict.
                const double v = push / std::max(q, 1.0) * double(q < repulsionReach2);
                vxi += dx * v;
                vyi += dy * v;
                pvx[j] -= dx * v;
                pvy[j] -= dy * v;
            }
            pvx[i] = vxi;
            pvy[i] = vyi;
        }

        for (int i = 0; i < n; ++i) {
            pvx[i] -= kx * alpha * px[i];
            pvy[i] -= ky * alpha * py[i];
        }

        // Collision looks at where each node is headed (position plus
        // velocity); those sums are kept in step with every velocity change,
        // so the pair loop reads one array per axis.
        for (int i = 0; i < n; ++i) {
            psx[i] = px[i] + pvx[i];
            psy[i] = py[i] + pvy[i];
        }
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < n; ++i) {
                double sxi = psx[i], syi = psy[i];
                for (int j = i + 1; j < n; ++j) {
                    double dx = sxi - psx[j];
                    double dy = syi - psy[j];
                    const double q = dx * dx + dy * dy;
                    if (!(q < collisionReach2)) [[likely]]
                        continue;
                    if (dx == 0 && dy == 0)
                        jiggle(i, j, dx, dy);
                    const double l = std::sqrt(dx * dx + dy * dy);
                    const double c = (collisionReach - l) / l * 0.5;
                    pvx[i] += dx * c;
                    pvy[i] += dy * c;
                    pvx[j] -= dx * c;
                    pvy[j] -= dy * c;
                    sxi = psx[i] = px[i] + pvx[i];
                    syi = psy[i] = py[i] + pvy[i];
                    psx[j] = px[j] + pvx[j];
                    psy[j] = py[j] + pvy[j];
                }
            }
        }

        for (int i = 0; i < n; ++i) {
            pvx[i] *= damping;
            pvy[i] *= damping;
            px[i] += pvx[i];
            py[i] += pvy[i];
        }
    }

    double minX = x[0], maxX = x[0], minY = y[0], maxY = y[0];
    for (int k = 1; k < n; ++k) {
        minX = std::min(minX, x[k]);
        maxX = std::max(maxX, x[k]);
        minY = std::min(minY, y[k]);
        maxY = std::max(maxY, y[k]);
    }
    const double s = std::min({1.0, std::max(width - 2 * margin, 1.0) / std::max(maxX - minX, 1.0),
                               std::max(height - 2 * margin, 1.0) / std::max(maxY - minY, 1.0)});
    const double midX = (minX + maxX) / 2, midY = (minY + maxY) / 2;
    result.reserve(n);
    for (int k = 0; k < n; ++k)
        result.insert(ids[k], {width * 0.5 + s * (x[k] - midX), height * 0.5 + s * (y[k] - midY)});
    return result;
}

} // namespace pelmar::AgentNetwork
