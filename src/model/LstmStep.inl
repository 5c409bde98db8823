// The network step, written once over a vector type V (lanes, load, store, arithmetic, masks) and
// included inside one namespace per instruction set, so each copy is compiled for its own ISA and never
// shared across them by the linker. Every product and sum is a separate rounded operation in the order
// the network defines; the lane width only changes how many units are computed side by side.
// Expects LSTMNetwork.h, LstmKernels.h, <cstring> and what V needs to be included before it. The code
// outside V is plain C++ (and the compilers' four-lane vector extension), so the portable set shares it.

template <class V>
struct Step
{
    using T = typename V::T;
    static constexpr int lanes = V::lanes;
    static constexpr int hidden = 40;
    // Vectors per 40 units; when the lanes do not divide 40, the last one holds the remaining units only.
    static constexpr int perGate = (hidden + lanes - 1) / lanes;
    static constexpr int tail = hidden % lanes;

    // Units v * lanes onwards of a 40-unit row.
    static T loadUnits (const float* row, int v)
    {
        if constexpr (tail != 0)
            if (v == perGate - 1)
                return V::template loadFirst<tail> (row + v * lanes);
        return V::load (row + v * lanes);
    }

    static void storeUnits (float* row, int v, T value)
    {
        if constexpr (tail != 0)
            if (v == perGate - 1)
                return V::template storeFirst<tail> (row + v * lanes, value);
        V::store (row + v * lanes, value);
    }

    // exp(x), or exp(-x) when Negated, for the clamped arguments below (|x| <= 40): 2^m stays a normal
    // number, so no lane makes a denormal or an infinity on the way.
    template <bool Negated>
    static T expApprox (T x)
    {
        using namespace lstm_activation;
        const auto mInt = V::roundToInt (V::mul (x, V::set (Negated ? -log2e : log2e)));
        const T m = V::toFloat (mInt);
        const T high = V::mul (m, V::set (ln2HighNegated));
        const T r = V::add (Negated ? V::sub (high, x) : V::add (high, x), V::mul (m, V::set (ln2Low)));
        T s = V::add (V::mul (V::set (expPolynomial[0]), r), V::set (expPolynomial[1]));
        s = V::add (V::mul (s, r), V::set (expPolynomial[2]));
        s = V::add (V::mul (s, r), V::set (expPolynomial[3]));
        s = V::add (V::mul (s, r), V::set (expPolynomial[4]));
        const T q = V::add (V::add (V::mul (V::mul (r, r), s), r), V::set (1.0f));
        return V::scaleByPowerOfTwo (q, m, mInt);
    }

    // 1 / (exp(-z) + 1): exactly 1 from z = 88.37626 up and exactly 0 from -88.37626 down. The lanes at
    // or below -88.37626 are set to 0 at the end, so they go through the exponential as 0; the others are
    // clamped at 20, from where the result is exactly 1 already. Neither changes a result, and they keep
    // the lanes whose result is fixed away from the denormals and infinities that would cost a microcode
    // assist each without flush-to-zero. A NaN passes both and stays NaN.
    static T sigmoid (T z)
    {
        const auto low = V::lessOrEqual (z, V::set (-lstm_activation::expRange));
        const T clamped = V::atMost (V::set (20.0f), V::zeroWhere (low, z));
        const T one = V::set (1.0f);
        return V::zeroWhere (low, V::div (one, V::add (expApprox<true> (clamped), one)));
    }

    // tanh(a) for 0 <= a < 0.625: the odd polynomial.
    static T tanhSmall (T a)
    {
        using lstm_activation::tanhPolynomial;
        const T w = V::mul (a, a);
        T p = V::add (V::mul (V::set (tanhPolynomial[0]), w), V::set (tanhPolynomial[1]));
        p = V::add (V::mul (p, w), V::set (tanhPolynomial[2]));
        p = V::add (V::mul (p, w), V::set (tanhPolynomial[3]));
        p = V::add (V::mul (p, w), V::set (tanhPolynomial[4]));
        return V::add (V::mul (V::mul (p, w), a), a);
    }

    // tanh(a) for a >= 0.625: 1 - 2 / (exp(2a) + 1). 2a is clamped at 40, from where the result is exactly
    // 1 already (as it is, by definition, from 88.37626 up).
    static T tanhLarge (T a)
    {
        const T one = V::set (1.0f);
        const T u = V::atMost (V::set (40.0f), V::add (a, a));
        const T v = V::div (one, V::add (expApprox<false> (u), one));
        return V::sub (one, V::add (v, v));
    }

    // Groups whose |z| are all on one side of 0.625 compute that side only, which changes no result.
    static T tanh (T z)
    {
        const T a = V::abs (z);
        const auto small = V::less (a, V::set (lstm_activation::tanhPolynomialBound));
        T t;
        if (V::allSet (small))
            t = tanhSmall (a);
        else if (V::noneSet (small))
            t = tanhLarge (a);
        else
            t = V::select (small, tanhSmall (a), tanhLarge (a));
        return V::copySign (t, z);
    }

    // Gates whose recurrent sums are formed in one pass: enough independent running sums to hide the
    // adder's latency without running out of registers.
    static constexpr int gatesPerPass = 4 * perGate <= 12 ? 4 : (2 * perGate <= 10 ? 2 : 1);

    // When a row ends in half a vector, the half rows of two gates share one vector in the recurrent sums:
    // a whole vector of otherwise idle lanes saved per pair of gates and hidden unit.
    static constexpr bool pairedTails = tail != 0;
    static_assert (! pairedTails || (2 * tail == lanes && gatesPerPass % 2 == 0));
    static constexpr int wholeVectors = pairedTails ? perGate - 1 : perGate;

    // Recurrent sums R_q[j] for gates first .. first + gatesPerPass - 1, hidden units added in order 0..39.
    // With paired tails, the last vector of the first gate of a pair holds that gate's tail in its lower
    // lanes and the second gate's above them, and the second gate's last vector the other way round; the
    // lanes beyond a row's end are never stored.
    template <int N>
    static void recurrentSums (const LSTMNetwork<N>& net, int first, T (&sum)[gatesPerPass][perGate])
    {
        using Net = LSTMNetwork<N>;
        for (auto& gate : sum)
            for (auto& s : gate)
                s = V::zero();
        for (int k = 0; k < hidden; ++k)
        {
            const T h = V::set (net.hidden_state[k]);
            for (int g = 0; g < gatesPerPass; ++g)
            {
                const float* u = net.recurrent_weights + Net::recurrentIndex (first + g, k, 0);
                for (int v = 0; v < wholeVectors; ++v)
                    sum[g][v] = V::add (sum[g][v], V::mul (V::load (u + v * lanes), h));
            }
            if constexpr (pairedTails)
                for (int g = 0; g < gatesPerPass; g += 2)
                {
                    const float* lower = net.recurrent_weights + Net::recurrentIndex (first + g, k, wholeVectors * lanes);
                    const float* upper = net.recurrent_weights + Net::recurrentIndex (first + g + 1, k, wholeVectors * lanes);
                    T& pair = sum[g][perGate - 1];
                    pair = V::add (pair, V::mul (V::template loadHalves<tail> (lower, upper), h));
                }
        }
        if constexpr (pairedTails)
            for (int g = 0; g < gatesPerPass; g += 2)
                sum[g + 1][perGate - 1] = V::swapHalves (sum[g][perGate - 1]);
    }

    static T inputTerm (LSTMNetwork<1>& net, int gate, int v)
    {
        return V::mul (loadUnits (net.single_input_weights + LSTMNetwork<1>::gateIndex (gate, 0), v), V::set (net.net_input[0]));
    }

    static T inputTerm (LSTMNetwork<2>& net, int gate, int v)
    {
        using Net = LSTMNetwork<2>;
        const T x0 = V::mul (loadUnits (net.input_weights + Net::inputIndex (gate, 0, 0), v), V::set (net.net_input[0]));
        const T x1 = V::mul (loadUnits (net.input_weights + Net::inputIndex (gate, 1, 0), v), V::set (net.net_input[1]));
        const T term = V::add (x0, x1);
        storeUnits (net.input_product, v, term);
        return term;
    }

    // z = (R + b) + X for every unit of the gates of one pass.
    template <int N>
    static void preActivations (LSTMNetwork<N>& net, int first, T (&z)[gatesPerPass][perGate])
    {
        recurrentSums (net, first, z);
        for (int g = 0; g < gatesPerPass; ++g)
            for (int v = 0; v < perGate; ++v)
            {
                const int gate = first + g;
                const T biased = V::add (z[g][v], loadUnits (net.gate_bias + LSTMNetwork<N>::gateIndex (gate, 0), v));
                z[g][v] = V::add (biased, inputTerm (net, gate, v));
            }
    }

    template <int N>
    static void storeSigmoids (LSTMNetwork<N>& net, int gate, const T (&z)[perGate])
    {
        for (int v = 0; v < perGate; ++v)
            storeUnits (net.gate_values + LSTMNetwork<N>::gateIndex (gate, 0), v, sigmoid (z[v]));
    }

    // g = tanh(z_g), then c = (g * i) + (f * c) for each unit as its g is known.
    template <int N>
    static void updateCells (LSTMNetwork<N>& net, const T (&z)[perGate])
    {
        using Net = LSTMNetwork<N>;
        for (int v = 0; v < perGate; ++v)
        {
            const T g = tanh (z[v]);
            storeUnits (net.gate_values + Net::gateIndex (Net::cellGate, 0), v, g);
            const T i = loadUnits (net.gate_values + Net::gateIndex (Net::inputGate, 0), v);
            const T f = loadUnits (net.gate_values + Net::gateIndex (Net::forgetGate, 0), v);
            const T c = loadUnits (net.cell_state, v);
            storeUnits (net.cell_state, v, V::add (V::mul (g, i), V::mul (f, c)));
        }
    }

    // Four partial sums over units 4t + l, then paired: the order every set shares. Four lanes of the
    // compilers' vector extension: one SSE or NEON operation each, where wider sets left to the
    // vectoriser shuffle their way through the ten groups.
    static float denseOutput (const float* h, const float* d, float bias)
    {
        typedef float Four __attribute__ ((vector_size (16)));
        Four p = { 0.0f, 0.0f, 0.0f, 0.0f };
        for (int t = 0; t < hidden / 4; ++t)
        {
            Four hv, dv;
            std::memcpy (&hv, h + 4 * t, sizeof (hv));
            std::memcpy (&dv, d + 4 * t, sizeof (dv));
            p = p + hv * dv;
        }
        return ((p[0] + p[1]) + (p[2] + p[3])) + bias;
    }

    // One sample: the gates from the previous h (f, i and o through the sigmoid, g through the tangent),
    // the cell update, the new h, the dense output.
    template <int N>
    static float step (LSTMNetwork<N>& net)
    {
        using Net = LSTMNetwork<N>;
        static_assert (Net::forgetGate == 0 && Net::inputGate == 1 && Net::outputGate == 2 && Net::cellGate == 3);
        T z[gatesPerPass][perGate];

        for (int first = 0; first < 4; first += gatesPerPass)
        {
            preActivations (net, first, z);
            for (int g = 0; g < gatesPerPass; ++g)
            {
                const int gate = first + g;
                if (gate == Net::cellGate)
                    updateCells (net, z[g]);
                else
                    storeSigmoids (net, gate, z[g]);
            }
        }

        for (int v = 0; v < perGate; ++v)
        {
            const T o = loadUnits (net.gate_values + Net::gateIndex (Net::outputGate, 0), v);
            storeUnits (net.hidden_state, v, V::mul (tanh (loadUnits (net.cell_state, v)), o));
        }

        return denseOutput (net.hidden_state, net.dense_weights, net.dense_bias);
    }

    static void runSingle (LSTMNetwork<1>& net, const float* in, float* out, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            for (float& lane : net.net_input)
                lane = in[i];
            const float y = step (net);
            out[i] = y + in[i];
        }
    }

    static void runConditioned (LSTMNetwork<2>& net, float* condInput, const float* in, float* out, int n,
                                const ConditioningRamp& ramp)
    {
        for (int i = 0; i < n; ++i)
        {
            condInput[0] = in[i];
            condInput[1] = ramp.ramping ? static_cast<float> (i + 1) * ramp.step + ramp.start : ramp.target;
            for (int l = 0; l < 4; ++l)
                net.net_input[l] = condInput[l];
            const float y = step (net);
            out[i] = y + in[i];
        }
    }
};

extern const LstmKernels kernels;
const LstmKernels kernels { kernelName, &Step<Vec>::runSingle, &Step<Vec>::runConditioned };
