#include "deck/keyword_rows.hpp"

#include <deque>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "deck/keyword_sets.hpp"
#include "deck/section_tables.hpp"

namespace zan::deckread {

namespace {

const KeywordRow kDescribed[] = {
    {"GRID", "section", "*CART | *VARI | *CORNER ni nj nk, *RADIAL ni nj nk *RW r, or *IMPORT", "",
     "Reservoir description: grid, porosity, permeability, rock compressibility.", "*GRID *CART 10 10 3\n"},
    {"MODEL", "section",
     "*BLACKOIL | *OILWATER | *PR | *PR78 | *SRK | *CO2STORE | *STEAM, or *KVTHERMAL | *STARSCHEM ncomp numy "
     "numx numw",
     "", "Component / fluid model: *BLACKOIL, *OILWATER, *PR/*PR78/*SRK (EOS), *CO2STORE, *STEAM.",
     "*MODEL *BLACKOIL\n"},
    {"ROCKFLUID", "section", "none", "",
     "Rock-fluid section: relative permeability / capillary pressure tables per *RPT region.",
     "*ROCKFLUID\n*RPT 1\n"},
    {"INITIAL", "section", "none", "", "Initial conditions: vertical equilibrium or user input.",
     "*INITIAL\n*VERTICAL *BLOCK_CENTER *WATER_OIL\n"},
    {"NUMERICAL", "section", "none", "", "Numerical controls: time steps, Newton, tolerances, linear solver.",
     "*NUMERICAL\n*DTMAX 30.0\n"},
    {"RUN", "section", "none", "", "Schedule data: wells, controls, report times (*DATE / *TIME).",
     "*RUN\n*DATE 2025 1 1\n"},
    {"TITLE1", "IO", "'text'", "", "Case title.", "*TITLE1 'my case'\n"},
    {"INUNIT", "IO", "*FIELD | *METRIC | *SI | *LAB", "",
     "Input unit system: *FIELD (psi, ft, bbl, F), *METRIC (bar, m, m3, C), *SI (kPa, m, m3, C) or *LAB.",
     "*INUNIT *METRIC\n"},
    {"RADIAL", "GRID", "ni nj nk *RW r, after *GRID", "",
     "Radial grid of rings and sectors around a well: *GRID *RADIAL nr ntheta nz with *RW.",
     "*GRID *RADIAL 10 10 3 *RW 0.25\n"},
    {"KDIR", "GRID", "*UP | *DOWN", "", "Direction of the layer index: *DOWN (k = 1 on top) or *UP.",
     "*KDIR *DOWN\n"},
    {"DI", "GRID", "*CON v | *IVAR | *JVAR | *KVAR | *ALL values | *IJK boxes, then [*MOD ...]", "length",
     "Cell sizes in I [ft | m]: *CON, *IVAR, *ALL.", "*DI *CON 100.0\n"},
    {"DJ", "GRID", "*CON v | *IVAR | *JVAR | *KVAR | *ALL values | *IJK boxes, then [*MOD ...]", "length",
     "Cell sizes in J [ft | m]: *CON, *JVAR, *ALL.", "*DJ *CON 100.0\n"},
    {"DK", "GRID", "*CON v | *IVAR | *JVAR | *KVAR | *ALL values | *IJK boxes, then [*MOD ...]", "length",
     "Cell thicknesses in K [ft | m]: *CON, *KVAR, *ALL.", "*DK *KVAR 20 30 50\n"},
    {"DEPTH", "GRID", "[*TOP | *CENTRE] i j k depth", "length",
     "Depth of one reference cell: *DEPTH *TOP i j k depth.", "*DEPTH *TOP 1 1 1 8325.0\n"},
    {"DTOP", "GRID", "ni*nj depths", "length", "Depth of the top of every column of cells (nx*ny values).",
     "*DTOP 100*8325.0\n"},
    {"POR", "GRID",
     "[*MATRIX | *FRACTURE] *CON v | *IVAR | *JVAR | *KVAR | *ALL values | *IJK boxes, then [*MOD ...]", "",
     "Porosity (fraction): *CON, *KVAR, *ALL.", "*POR *CON 0.25\n"},
    {"PERMI", "GRID",
     "[*MATRIX | *FRACTURE] *CON v | *IVAR | *JVAR | *KVAR | *ALL values | *IJK boxes, then [*MOD ...]",
     "permeability", "Permeability in I [mD].", "*PERMI *CON 100.0\n"},
    {"PERMJ", "GRID",
     "[*MATRIX | *FRACTURE] *EQUALSI [* | + | - | / v] or *CON v | *IVAR | *JVAR | *KVAR | *ALL values | "
     "*IJK boxes, then [*MOD ...]",
     "permeability", "Permeability in J [mD]; *EQUALSI copies PERMI.", "*PERMJ *EQUALSI\n"},
    {"PERMK", "GRID",
     "[*MATRIX | *FRACTURE] *EQUALSI [* | + | - | / v] or *CON v | *IVAR | *JVAR | *KVAR | *ALL values | "
     "*IJK boxes, then [*MOD ...]",
     "permeability", "Permeability in K [mD]; *EQUALSI * factor scales PERMI.", "*PERMK *EQUALSI * 0.1\n"},
    {"NETGROSS", "GRID",
     "[*MATRIX | *FRACTURE] *CON v | *IVAR | *JVAR | *KVAR | *ALL values | *IJK boxes, then [*MOD ...]", "",
     "Net-to-gross ratio, multiplies pore volume and horizontal transmissibility.", "*NETGROSS *CON 0.9\n"},
    {"NULL", "GRID",
     "[*MATRIX | *FRACTURE] *CON v | *IVAR | *JVAR | *KVAR | *ALL values | *IJK boxes, then [*MOD ...]", "",
     "Null-block flags: 0 makes a cell inactive.", "*NULL *CON 1\n"},
    {"CPOR", "GRID", "c [*REGION r]", "compressibility", "Rock compressibility [1/psi | 1/kPa].",
     "*CPOR 3.0E-6\n"},
    {"PRPOR", "GRID", "p [*REGION r]", "pressure",
     "Reference pressure of the rock compressibility and porosity [psi | kPa].", "*PRPOR 14.7\n"},
    {"PORMODEL", "GRID", "*LINEAR | *QUADRATIC | *EXPONENTIAL", "",
     "Porosity model: *LINEAR (default), *QUADRATIC or *EXPONENTIAL in the pressure change.",
     "*PORMODEL *EXPONENTIAL\n"},
    {"RTYPE", "GRID",
     "[*MATRIX | *FRACTURE] *CON v | *IVAR | *JVAR | *KVAR | *ALL values | *IJK boxes, then [*MOD ...]", "",
     "Rock type (relative-permeability region, *RPT number) of every cell.", "*RTYPE *CON 1\n"},
    {"PTYPE", "GRID",
     "[*MATRIX | *FRACTURE] *CON v | *IVAR | *JVAR | *KVAR | *ALL values | *IJK boxes, then [*MOD ...]", "",
     "PVT region of every cell.", "*PTYPE *CON 1\n"},
    {"DUALPOR", "GRID", "none", "", "Dual-porosity model: matrix and fracture continua, fracture flow only.",
     "*DUALPOR\n*DIFRAC *CON 10.0\n*DJFRAC *CON 10.0\n*DKFRAC *CON 10.0\n"},
    {"DUALPERM", "GRID", "none", "", "Dual-permeability model: flow in the matrix and the fractures.",
     "*DUALPERM\n*DIFRAC *CON 10.0\n*DJFRAC *CON 10.0\n*DKFRAC *CON 10.0\n"},
    {"SIGMA", "GRID", "*CON v | *IVAR | *JVAR | *KVAR | *ALL values | *IJK boxes, then [*MOD ...]",
     "shape factor", "Shape factor of the matrix-fracture transfer [1/ft2 | 1/m2].", "*SIGMA *CON 0.04\n"},
    {"DIFRAC", "GRID", "*CON v | *IVAR | *JVAR | *KVAR | *ALL values | *IJK boxes, then [*MOD ...]", "length",
     "Fracture spacing in I [ft | m]; gives the shape factor with *DJFRAC and *DKFRAC.",
     "*DIFRAC *CON 10.0\n"},
    {"GRAVDR", "GRID", "[*RESDENS | *SURFDENS]", "",
     "Matrix-fracture gravity drainage of dual-porosity cases.", "*GRAVDR\n"},
    {"THCONR", "GRID",
     "*CON v | *IVAR | *JVAR | *KVAR | *ALL values | *IJK boxes, then [*MOD ...], then [*MATRIX | *FRACTURE]",
     "thermal conductivity", "Rock thermal conductivity [Btu/(ft day F) | J/(m day C)].",
     "*THCONR *CON 24.0\n"},
    {"HLOSSPROP", "GRID", "*OVERBUR | *UNDERBUR heat-capacity conductivity, repeated", "",
     "Heat loss to the over- and underburden: *OVERBUR / *UNDERBUR heat capacity and conductivity.",
     "*HLOSSPROP *OVERBUR 35.0 24.0 *UNDERBUR 35.0 24.0\n"},
    {"HLOSST", "GRID", "T", "temperature", "Far-field temperature of the heat-loss model [F | C].",
     "*HLOSST 100.0\n"},
    {"PVT", "MODEL", "[*BG | *EG] [region], then rows p Rs Bo Eg|Bg visc_o visc_g", "",
     "Black-oil PVT table of one region: p, Rs, Bo, Eg, visc_o, visc_g.",
     "*PVT 1\n  14.7 1.0 1.062 6.0 1.04 0.008\n  4014.7 1270.0 1.695 1233.0 0.51 0.0268\n"},
    {"PVTO", "MODEL", "[region], then records Rs p Bo visc [p Bo visc ...] /, then /", "",
     "Live-oil table: Rs, p, Bo, visc; each Rs row ends with '/', the table with '/'.",
     "*PVTO\n  1 14.7 1.062 1.04 /\n  1270 4014.7 1.695 0.51\n       9014.7 1.579 0.74 /\n/\n"},
    {"PVDG", "MODEL", "[region], then rows p Eg visc_g", "",
     "Dry-gas table: p, Eg (gas expansion factor), gas viscosity.",
     "*PVDG\n  14.7 6.0 0.008\n  9014.7 2590.7 0.047\n"},
    {"DENSITY", "MODEL", "*OIL | *GAS | *WATER value [*REGION n]", "density",
     "Surface density of *OIL, *WATER or *GAS [lb/ft3 | kg/m3].", "*DENSITY *OIL 53.66\n"},
    {"BWI", "MODEL", "value [*REGION n]", "",
     "Water formation volume factor at the reference pressure *REFPW.", "*BWI 1.038\n"},
    {"CW", "MODEL", "value [*REGION n]", "compressibility", "Water compressibility [1/psi | 1/kPa].",
     "*CW 3.22E-6\n"},
    {"REFPW", "MODEL", "value [*REGION n]", "pressure",
     "Reference pressure of the water properties [psi | kPa].", "*REFPW 4017.55\n"},
    {"VWI", "MODEL", "value [*REGION n]", "viscosity", "Water viscosity at the reference pressure [cP].",
     "*VWI 0.318\n"},
    {"CVW", "MODEL", "value [*REGION n]", "compressibility",
     "Pressure dependence of the water viscosity [1/psi | 1/kPa].", "*CVW 0.0\n"},
    {"NC", "MODEL", "n [m]", "", "Number of components of the compositional (EOS) model.", "*NC 3\n"},
    {"COMPNAME", "MODEL", "one name per component", "", "Component names, one per component.",
     "*COMPNAME 'C1' 'C4' 'C10'\n"},
    {"TCRIT", "MODEL", "one value per component", "temperature",
     "Critical temperatures of the components [K].", "*TCRIT 190.6 425.2 617.7\n"},
    {"PCRIT", "MODEL", "one value per component", "pressure", "Critical pressures of the components [atm].",
     "*PCRIT 45.4 37.5 20.8\n"},
    {"VCRIT", "MODEL", "one value per component", "molar volume",
     "Critical volumes of the components [m3/kmol].", "*VCRIT 0.099 0.255 0.603\n"},
    {"AC", "MODEL", "one value per component", "", "Acentric factors of the components.",
     "*AC 0.008 0.193 0.49\n"},
    {"MW", "MODEL", "one value per component", "molar mass", "Molecular weights of the components [g/mol].",
     "*MW 16.04 58.12 142.29\n"},
    {"BIN", "MODEL", "lower triangle: row i holds i-1 values", "",
     "Binary interaction coefficients, lower triangle row by row.", "*BIN\n  0.0\n  0.0 0.0\n"},
    {"TRES", "MODEL", "T", "temperature", "Reservoir temperature of an isothermal case [F | C].",
     "*TRES 160.0\n"},
    {"NOWATER", "MODEL", "none", "", "The compositional case has no water phase.", "*NOWATER\n"},
    {"SALINITY", "MODEL", "m", "", "Brine salinity of the CO2-storage model: NaCl molality [mol/kg water].",
     "*SALINITY 0.1\n"},
    {"CO2SOL", "MODEL", "*ON | *OFF", "", "CO2 dissolves in the brine (CO2 storage); *OFF switches it off.",
     "*CO2SOL *ON\n"},
    {"H2OVAP", "MODEL", "*ON | *OFF", "", "Water vaporises into the CO2-rich phase (CO2 storage).",
     "*H2OVAP *ON\n"},
    {"DIFFUSION", "MODEL", "*WATER | *OIL | *GAS c, repeated", "diffusivity",
     "Molecular diffusion coefficient per phase: *WATER, *OIL, *GAS [cm2/s].", "*DIFFUSION *WATER 1.0E-5\n"},
    {"THERMAL", "MODEL", "none", "", "Solve the energy equation (temperature as an unknown).", "*THERMAL\n"},
    {"SPECHEAT", "MODEL", "[n], then rows T cv_oil cv_water cv_gas", "",
     "Specific heats against temperature: rows T, cv_oil, cv_water, cv_gas.",
     "*SPECHEAT\n  60.0 0.5 1.0 0.25\n  600.0 0.6 1.1 0.3\n"},
    {"SPECROCK", "MODEL", "[n], then rows T cv_rock", "",
     "Rock heat capacity table: temperature and volumetric heat capacity.",
     "*SPECROCK\n  60.0 35.0\n  600.0 40.0\n"},
    {"WATDENT", "MODEL", "T_ref c1 c2", "",
     "Thermal expansion of the water density: reference temperature (absolute), c1, c2.",
     "*WATDENT 520.0 3.0E-4 0.0\n"},
    {"OILDENT", "MODEL", "T_ref c1 c2", "",
     "Thermal expansion of the oil density: reference temperature (absolute), c1, c2.",
     "*OILDENT 520.0 4.0E-4 0.0\n"},
    {"OILVISCT", "MODEL", "[n], then rows T viscosity", "",
     "Oil viscosity against temperature table: T, viscosity [cP].",
     "*OILVISCT\n  100.0 1000.0\n  500.0 5.0\n"},
    {"WATVISCT", "MODEL", "[n], then rows T viscosity", "",
     "Water viscosity against temperature table: T, viscosity [cP].",
     "*WATVISCT\n  100.0 0.7\n  500.0 0.1\n"},
    {"VISCREF", "MODEL", "p rs", "",
     "Reference pressure and gas-oil ratio of the viscosity-temperature tables.", "*VISCREF 14.7 0.0\n"},
    {"KVTHERMAL", "MODEL", "ncomp numy numx numw, after *MODEL", "",
     "K-value thermal model: ncomp, components in the gas, in the oil and the water (1).",
     "*MODEL *KVTHERMAL 3 3 2 1\n"},
    {"CMM", "MODEL", "one value per component", "molar mass",
     "Molar masses of the K-value components [kg/mol].", "*CMM 0.018 0.5 0.016\n"},
    {"KV1", "MODEL", "one value per component", "",
     "First coefficient of the K-value correlation of every component.", "*KV1 0 0 0\n"},
    {"KV4", "MODEL", "one value per component", "",
     "Fourth coefficient of the K-value correlation of every component.", "*KV4 0 0 0\n"},
    {"KV5", "MODEL", "one value per component", "",
     "Fifth coefficient of the K-value correlation of every component.", "*KV5 0 0 0\n"},
    {"MOLDEN", "MODEL", "one value per component", "molar concentration",
     "Liquid molar densities of the components [mol/m3].", "*MOLDEN 55500 2000 0\n"},
    {"MASSDEN", "MODEL", "one value per component", "density",
     "Liquid mass densities of the components [kg/m3].", "*MASSDEN 1000 950 0\n"},
    {"CP", "MODEL", "one value per component", "compressibility",
     "Liquid compressibilities of the components [1/kPa].", "*CP 4.5E-7 7.0E-7 0\n"},
    {"CT1", "MODEL", "one value per component", "thermal expansion",
     "Liquid thermal expansion coefficients of the components [1/C].", "*CT1 2.0E-4 6.0E-4 0\n"},
    {"AVISC", "MODEL", "one value per component", "viscosity",
     "Liquid viscosity correlation coefficient A of the components [cP].", "*AVISC 0.0047 0.005 0\n"},
    {"BVISC", "MODEL", "one value per component", "temperature",
     "Liquid viscosity correlation coefficient B of the components [K].", "*BVISC 1515 4000 0\n"},
    {"CPL1", "MODEL", "one value per component", "molar heat capacity",
     "Liquid heat capacity coefficient of the components [J/(mol C)].", "*CPL1 75 500 0\n"},
    {"CPG1", "MODEL", "one value per component", "molar heat capacity",
     "Gas heat capacity coefficient of the components [J/(mol C)].", "*CPG1 33 300 35\n"},
    {"HVR", "MODEL", "one value per component", "", "Vaporisation enthalpy coefficient of the components.",
     "*HVR 4.7E3 0 0\n"},
    {"EV", "MODEL", "one value per component", "", "Vaporisation enthalpy exponent of the components.",
     "*EV 0.38 0.38 0.38\n"},
    {"AVG", "MODEL", "one value per component", "viscosity",
     "Gas viscosity correlation coefficient A of the components [cP].", "*AVG 1.0E-4 1.0E-4 1.0E-4\n"},
    {"BVG", "MODEL", "one value per component", "", "Gas viscosity correlation exponent B of the components.",
     "*BVG 1.0 1.0 1.0\n"},
    {"PRSR", "MODEL", "p", "pressure", "Reference pressure of the component properties [kPa].",
     "*PRSR 101.325\n"},
    {"TEMR", "MODEL", "T", "temperature", "Reference temperature of the component properties [C].",
     "*TEMR 25.0\n"},
    {"MFRAC_OIL", "INITIAL", "component *CON value", "",
     "Initial mole fraction of a component in the oil phase.", "*MFRAC_OIL 'HEAVY' *CON 0.7\n"},
    {"MFRAC_GAS", "INITIAL", "component *CON value", "",
     "Initial mole fraction of a component in the gas phase.", "*MFRAC_GAS 'LIGHT' *CON 1.0\n"},
    {"SG", "INITIAL", "*CON v | *IVAR | *JVAR | *KVAR | *ALL values | *IJK boxes, then [*MOD ...]", "",
     "Initial gas saturation of every cell (with *USER_INPUT).", "*SG *CON 0.0\n"},
    {"POLYMER", "MODEL", "none", "", "Polymer flooding: a polymer concentration is solved for.",
     "*POLYMER\n"},
    {"PLYVISC", "MODEL", "rows c multiplier", "density",
     "Polymer viscosity table: concentration [lb/stb | kg/m3], viscosity multiplier.",
     "*PLYVISC\n  0.0 1.0\n  1.0 10.0\n"},
    {"PLYADS", "MODEL", "rows c adsorbed", "density",
     "Polymer adsorption table: concentration, adsorbed mass per rock mass.",
     "*PLYADS\n  0.0 0.0\n  1.0 1.0E-5\n"},
    {"PLYROCK", "MODEL", "dead-pore-volume rrf rock-density adsorption-index max-adsorption", "",
     "Polymer rock data: dead pore space, residual resistance factor, rock density, adsorption index, "
     "maximum adsorption.",
     "*PLYROCK 0.1 1.5 2650.0 1 1.0E-5\n"},
    {"PLYMAX", "MODEL", "c [salt]", "density", "Maximum polymer and salt concentrations of the mixing model.",
     "*PLYMAX 3.0 0.0\n"},
    {"PLMIXPAR", "MODEL", "omega", "", "Todd-Longstaff mixing parameter of polymer and water (0 to 1).",
     "*PLMIXPAR 1.0\n"},
    {"PLYSHLOG", "MODEL", "c, then rows velocity multiplier", "",
     "Polymer shear thinning: reference concentration, then water-velocity and viscosity-multiplier rows.",
     "*PLYSHLOG 1.0\n  0.01 1.0\n  10.0 0.5\n"},
    {"PLYSALT", "MODEL", "betaP Sp Csep_ref", "",
     "Salt dependence of the polymer viscosity: betaP, Sp, reference salinity.", "*PLYSALT 1.5 -0.5 0.1\n"},
    {"SURFACTANT", "MODEL", "none", "", "Surfactant flooding: a surfactant concentration is solved for.",
     "*SURFACTANT\n"},
    {"SURFST", "MODEL", "[n], then rows c tension", "",
     "Water-oil surface tension against surfactant concentration [dyne/cm].",
     "*SURFST\n  0.0 30.0\n  1.0 0.01\n"},
    {"SURFVISC", "MODEL", "[n], then rows c viscosity", "",
     "Water viscosity against surfactant concentration [cP].", "*SURFVISC\n  0.0 0.5\n  1.0 1.0\n"},
    {"ALKALINE", "MODEL", "none", "", "Alkaline flooding: an alkali concentration is solved for.",
     "*ALKALINE\n"},
    {"ALSURFST", "MODEL", "[n], then rows c multiplier", "density",
     "Surface-tension multiplier against alkali concentration.", "*ALSURFST\n  0.0 1.0\n  1.0 0.5\n"},
    {"GEOCHEM", "MODEL", "none", "",
     "Geochemistry: aqueous species, minerals and exchange with a PHREEQC database.",
     "*GEOCHEM\n*GCDATABASE 'phreeqc.dat'\n*GCELEMENTS Na Cl\n*GCSOLUTION fw 25 7.0 Na 0.01 Cl 0.01\n"},
    {"GCDATABASE", "MODEL", "'file'", "", "PHREEQC-format thermodynamic database of the geochemistry.",
     "*GCDATABASE 'phreeqc.dat'\n"},
    {"GCELEMENTS", "MODEL", "names up to the next keyword", "",
     "Elements (components) transported by the geochemistry.", "*GCELEMENTS 'Ca' 'Cl' 'Na'\n"},
    {"GCEQPHASES", "MODEL", "names up to the next keyword", "", "Equilibrium mineral phases.",
     "*GCEQPHASES 'Calcite'\n"},
    {"GCEXCHANGE", "MODEL", "name", "", "Ion exchanger of the rock, by name.", "*GCEXCHANGE 'X'\n"},
    {"GCSOLUTION", "MODEL", "name T pH [element c ...] [PRES p], on the keyword's line", "",
     "A named water composition: temperature, pH and element totals.",
     "*GCSOLUTION 'FORMATION' 60.0 7.0 'Na' 0.1 'Cl' 0.1\n"},
    {"GCSOLVENT", "MODEL", "*WATER | *PHASE", "", "Solvent of the geochemistry: *WATER or *PHASE.",
     "*GCSOLVENT *WATER\n"},
    {"GCPCHEM", "MODEL", "p", "pressure", "Pressure of the chemistry calculations [psi | kPa].",
     "*GCPCHEM 101.325\n"},
    {"GCDIFFC", "MODEL", "D", "diffusivity", "Diffusion coefficient of the aqueous species [m2/s].",
     "*GCDIFFC 1.0E-9\n"},
    {"GCKINETIC", "MODEL", "mineral A0 m0 [p]", "",
     "Kinetically controlled mineral: specific surface A0, initial amount m0 and surface exponent p.",
     "*GCKINETIC 'Calcite' 1.0 1.0\n"},
    {"GCKINRATE", "MODEL",
     "mineral ACID lgk E n | NEUTRAL lgk E | BASE lgk E n ..., words without '*', on the keyword's line", "",
     "Rate law of a kinetic mineral: log10 rate constant, activation energy and H+ exponent per mechanism.",
     "*GCKINETIC 'Calcite' 1.0 1.0\n*GCKINRATE 'Calcite' NEUTRAL -5.81 23.5\n"},
    {"RPT", "ROCKFLUID", "[n] [words]", "",
     "Starts the tables of one rock type (relative-permeability region).", "*RPT 1\n"},
    {"SWT", "ROCKFLUID", "[*SMOOTHEND ...], then rows Sw krw krow [Pcow]", "",
     "Water-oil table: Sw, krw, krow, Pcow.", "*SWT\n  0.2 0.0 1.0 0.0\n  0.8 0.6 0.0 0.0\n"},
    {"SLT", "ROCKFLUID", "[*SMOOTHEND ...], then rows Sl krg krog [Pcog]", "",
     "Liquid-gas table: Sl, krg, krog, Pcog.", "*SLT\n  0.3 0.8 0.0 0.0\n  1.0 0.0 1.0 0.0\n"},
    {"SGT", "ROCKFLUID", "[*SMOOTHEND ...], then rows Sg krg krog [Pcog]", "",
     "Gas-oil table: Sg, krg, krog, Pcog.", "*SGT\n  0.0 0.0 1.0 0.0\n  0.7 0.8 0.0 0.0\n"},
    {"KROIL", "ROCKFLUID", "*STONE1 | *STONE2 | *ECLDEFAULT", "",
     "Three-phase oil relative permeability: *STONE1, *STONE2 or *ECLDEFAULT.", "*KROIL *STONE2\n"},
    {"SURFCAPD", "ROCKFLUID", "rows log10(Nc) value", "",
     "Residual saturations against capillary number for surfactant floods.",
     "*SURFCAPD\n  -7.0 0.0\n  -3.0 1.0\n"},
    {"SURFADS", "ROCKFLUID", "rows c adsorbed", "",
     "Surfactant adsorption table: concentration, adsorbed mass per rock mass.",
     "*SURFADS\n  0.0 0.0\n  1.0 1.0E-4\n"},
    {"SURFROCK", "ROCKFLUID", "adsorption-index rock-density", "",
     "Surfactant rock data: adsorption index and rock density.", "*SURFROCK 1 2650.0\n"},
    {"ALKADS", "ROCKFLUID", "rows c adsorbed", "",
     "Alkali adsorption table: concentration, adsorbed mass per rock mass.",
     "*ALKADS\n  0.0 0.0\n  1.0 1.0E-4\n"},
    {"ALKROCK", "ROCKFLUID", "adsorption-index", "", "Alkali rock data: adsorption index.", "*ALKROCK 1\n"},
    {"GCWETTAB", "ROCKFLUID", "*MIE species region | *DLE region [*IRREV], then rows sigma omega", "",
     "Wettability alteration of low-salinity floods: driver and interpolation rows.",
     "*GCWETTAB *DLE 2\n  0.0 0.0\n  1.0 1.0\n"},
    {"VERTICAL", "INITIAL", "[*BLOCK_CENTER | *DEPTH_AVE] [*WATER_OIL | *WATER_OIL_GAS]", "",
     "Vertical equilibrium: *BLOCK_CENTER or *DEPTH_AVE with *WATER_OIL or *WATER_OIL_GAS.",
     "*VERTICAL *BLOCK_CENTER *WATER_OIL_GAS\n"},
    {"REFPRES", "INITIAL", "p", "pressure", "Pressure at the reference depth [psi | kPa].",
     "*REFPRES 4800.0\n"},
    {"REFDEPTH", "INITIAL", "depth", "length", "Reference depth of the equilibrium [ft | m].",
     "*REFDEPTH 8400.0\n"},
    {"DWOC", "INITIAL", "depth", "length", "Depth of the water-oil contact [ft | m].", "*DWOC 8450.0\n"},
    {"DGOC", "INITIAL", "depth", "length", "Depth of the gas-oil contact [ft | m].", "*DGOC 8300.0\n"},
    {"PB", "INITIAL", "*CON v | *IVAR | *JVAR | *KVAR | *ALL values | *IJK boxes, then [*MOD ...]",
     "pressure", "Bubble-point pressure of every cell [psi | kPa].", "*PB *CON 4014.7\n"},
    {"USER_INPUT", "INITIAL", "none", "", "Initial state given cell by cell (*PRES, *SW, *SO, ...).",
     "*USER_INPUT\n*PRES *CON 4800.0\n*SW *CON 0.2\n"},
    {"TEMPER", "INITIAL", "T | *CON v | *IVAR | *JVAR | *KVAR | *ALL values | *IJK boxes, then [*MOD ...]",
     "temperature", "Initial temperature of every cell [F | C].", "*TEMPER *CON 160.0\n"},
    {"TEMPVD", "MODEL", "rows depth T", "", "Initial temperature against depth table: depth, temperature.",
     "*TEMPVD\n  8000.0 150.0\n  9000.0 170.0\n"},
    {"GCINITSOL", "INITIAL", "solution", "", "The named solution that fills the cells at the start.",
     "*GCINITSOL 'FORMATION'\n"},
    {"GCUNITS", "INITIAL", "*KGW | *PV", "",
     "Amounts of the geochemistry input per kg of water (*KGW) or per pore volume (*PV).", "*GCUNITS *KGW\n"},
    {"GCMINERAL", "INITIAL", "mineral amount ...", "molar concentration",
     "Initial amount of a mineral [mol per m3 of pore volume].", "*GCMINERAL 'Calcite' 0.1\n"},
    {"GCCEC", "INITIAL", "value", "", "Cation exchange capacity of the rock.", "*GCCEC 0.01\n"},
    {"DTMAX", "NUMERICAL", "dt", "time", "Largest time step [days].", "*DTMAX 30.0\n"},
    {"DTMIN", "NUMERICAL", "dt", "time", "Smallest time step [days].", "*DTMIN 1.0E-6\n"},
    {"MAXSTEPS", "NUMERICAL", "n", "", "Largest number of time steps of the run.", "*MAXSTEPS 100000\n"},
    {"NEWTONCYC", "NUMERICAL", "n", "", "Largest number of Newton iterations of a time step.",
     "*NEWTONCYC 12\n"},
    {"BACKTRACK", "NUMERICAL", "*ON | *OFF", "", "Line search on the Newton updates: *ON or *OFF.",
     "*BACKTRACK *ON\n"},
    {"NORM", "NUMERICAL", "*PRESS p | *SATUR s | *TEMP t, repeated", "",
     "Typical changes per step: *PRESS [psi | kPa], *SATUR, *TEMP.", "*NORM *PRESS 200.0 *SATUR 0.2\n"},
    {"CNVTOL", "NUMERICAL", "tolerance", "", "Convergence tolerance of the scaled residuals.",
     "*CNVTOL 0.001\n"},
    {"MBTOL", "NUMERICAL", "tolerance", "", "Material-balance tolerance.", "*MBTOL 1.0E-7\n"},
    {"SOLVER", "NUMERICAL", "*CPR | *DIRECT", "", "Linear solver: *CPR (iterative, default) or *DIRECT.",
     "*SOLVER *CPR\n"},
    {"THREADS", "NUMERICAL", "n", "", "Number of CPU threads of the run.", "*THREADS 4\n"},
    {"DATE", "RUN", "year month day", "", "Report date: year month day.", "*DATE 2025 2 1\n"},
    {"TIME", "RUN", "t", "time", "Report time [days from the start].", "*TIME 30.0\n"},
    {"DTWELL", "RUN", "dt", "time", "First time step after a well change [days].", "*DTWELL 0.1\n"},
    {"WELL", "RUN", "[n] 'name' [*VERT i j] [*FRAC f] [*ATTACHTO 'group']", "",
     "Defines a well: *WELL 'name'.", "*WELL 'P1'\n"},
    {"PRODUCER", "RUN", "[options] 'well' ...", "", "Makes the named wells producers.",
     "*PRODUCER 'P1'\n*OPERATE *MIN *BHP 1000.0\n"},
    {"INJECTOR", "RUN", "[options] 'well' ...", "", "Makes the named wells injectors.",
     "*INJECTOR 'I1'\n*INCOMP *WATER\n*OPERATE *MAX *STW 500.0\n"},
    {"INCOMP", "RUN", "*WATER | *GAS | *OIL | *SOLVENT [fractions]", "",
     "Injected fluid of the current injector: *WATER, *GAS, *OIL, *SOLVENT.", "*INCOMP *WATER\n"},
    {"OPERATE", "RUN", "[*MAX | *MIN] type value [*CONT [*REPEAT] | *SHUTIN | *STOP]", "",
     "Constraint: *MAX|*MIN *STO|*STW|*STG|*STL|*BHP|*BHF|*MASS value.", "*OPERATE *MAX *STW 1000.0\n"},
    {"GEOMETRY", "RUN", "*I | *J | *K rw geofac wfrac skin", "",
     "Well geometry for *PERF *GEO: direction, radius, geometric factor, fraction, skin.",
     "*GEOMETRY *K 0.25 0.37 1.0 0.0\n"},
    {"PERF", "RUN", "[*GEO | *GEOA | *WI | *KH | *KHA | *TUBE-END] 'well', then rows i j k [ff]", "",
     "Perforations: *PERF *GEO|*WI 'well' then rows i j k ff.", "*PERF *GEO 'P1'\n  1 1 1 1.0\n"},
    {"SHUTIN", "RUN", "'well' ...", "", "Shuts the named wells.", "*SHUTIN 'P1'\n"},
    {"OPEN", "RUN", "'well' ...", "", "Opens the named wells again.", "*OPEN 'P1'\n"},
    {"ALTER", "RUN", "'well' ..., then one value per well", "",
     "New value of the first constraint of the named wells.", "*ALTER 'P1'\n  500.0\n"},
    {"BHPDEPTH", "RUN", "'well' ... depth", "length",
     "Reference depth of the bottom-hole pressure of a well [ft | m].", "*BHPDEPTH 'P1' 8400.0\n"},
    {"TINJW", "RUN", "T", "temperature", "Temperature of the injected fluid [F | C].", "*TINJW 450.0\n"},
    {"QUAL", "RUN", "quality", "", "Steam quality of the injected water (0 to 1).", "*QUAL 0.7\n"},
    {"INJMOB", "RUN", "*TOTAL | *FLUID", "",
     "Mobility of injector connections: *TOTAL (cell total mobility) or *FLUID.", "*INJMOB *TOTAL\n"},
    {"WPOLYMER", "RUN", "'well' ... c", "density", "Polymer concentration of the water injected by a well.",
     "*WPOLYMER 'I1' 1.0\n"},
    {"WSURFACT", "RUN", "'well' ... c", "density",
     "Surfactant concentration of the water injected by a well.", "*WSURFACT 'I1' 0.5\n"},
    {"WALKALIN", "RUN", "'well' ... c", "density", "Alkali concentration of the water injected by a well.",
     "*WALKALIN 'I1' 0.5\n"},
    {"GCINJSOL", "RUN", "'well' ... 'solution', on the keyword's line", "",
     "Named solution injected by the listed wells.", "*GCINJSOL 'I1' 'SEAWATER'\n"},
    {"STOP", "RUN", "none", "", "End of the schedule.", "*STOP\n"},
};

// The reader's section of a row's section name; kBeforeSections for "IO", "section" and "other".
Section sectionOfRow(std::string_view name) {
    const std::pair<std::string_view, Section> sections[] = {
        {"GRID", kGridSection},       {"MODEL", kModelSection},         {"ROCKFLUID", kRockFluidSection},
        {"INITIAL", kInitialSection}, {"NUMERICAL", kNumericalSection}, {"RUN", kRunSection},
        {"GEOMECH", kGeomechSection}};
    for (const auto& [label, section] : sections)
        if (name == label) return section;
    return kBeforeSections;
}

KeywordHandler firstHandler(const std::vector<const KeywordTable*>& tables, const std::string& name) {
    for (const KeywordTable* table : tables)
        if (const auto it = table->find(name); it != table->end()) return it->second;
    return nullptr;
}

// Fills the handler of every described row; throws when a row of a data section has none there
// and is not one of the option words (a grid kind read by *GRID, ...).
void attachHandlers(std::vector<KeywordRow>& rows) {
    std::string missing;
    for (KeywordRow& row : rows) {
        if (sectionOfRow(row.section) == kBeforeSections) continue;
        row.handler = keywordHandler(row.section, row.name);
        if (row.handler == nullptr && sectionDataKeywords().count(row.name) == 0 &&
            knownKeywords().count(row.name) != 0)
            continue;
        if (row.handler == nullptr)
            missing += std::string(missing.empty() ? "" : ", ") + row.section + " *" + row.name;
    }
    if (!missing.empty())
        throw std::logic_error("keyword rows without a handler in their section: " + missing);
}

}  // namespace

KeywordHandler keywordHandler(const std::string& section, const std::string& name) {
    const Section s = sectionOfRow(section);
    if (s == kBeforeSections) return nullptr;
    // The heat-loss keywords may stand in the reservoir description, where the model reader takes them.
    if (s == kGridSection && isHeatLossKeyword(name)) return firstHandler(modelTables(), name);
    if (const KeywordHandler handler = firstHandler(sectionTables(s), name)) return handler;
    return s == kModelSection || s == kRockFluidSection ? firstHandler(componentTables(), name) : nullptr;
}

std::size_t describedKeywordCount() {
    return std::size(kDescribed);
}

const std::vector<KeywordRow>& keywordRows() {
    static const std::vector<KeywordRow> rows = [] {
        std::vector<KeywordRow> out(std::begin(kDescribed), std::end(kDescribed));
        attachHandlers(out);
        std::set<std::string> described;
        for (const KeywordRow& row : kDescribed) described.insert(row.name);
        // The added texts never move: a deque keeps its elements in place as it grows.
        static std::deque<std::string> store;
        for (const std::string& name : knownKeywords()) {
            if (described.count(name) != 0) continue;
            const std::string& n = store.emplace_back(name);
            const std::string& example = store.emplace_back("*" + name + " ");
            out.push_back(
                {n.c_str(), "other", "", "",
                 "Keyword or option read by the simulator (see the Keyword Reference for its syntax).",
                 example.c_str()});
        }
        return out;
    }();
    return rows;
}

}  // namespace zan::deckread
