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
    {"GRID", "section", "", "", "Reservoir description: grid, porosity, permeability, rock compressibility.",
     "*GRID *CART 10 10 3\n"},
    {"MODEL", "section", "", "",
     "Component / fluid model: *BLACKOIL, *OILWATER, *PR/*PR78/*SRK (EOS), *CO2STORE, *STEAM.",
     "*MODEL *BLACKOIL\n"},
    {"ROCKFLUID", "section", "", "",
     "Rock-fluid section: relative permeability / capillary pressure tables per *RPT region.",
     "*ROCKFLUID\n*RPT 1\n"},
    {"INITIAL", "section", "", "", "Initial conditions: vertical equilibrium or user input.",
     "*INITIAL\n*VERTICAL *BLOCK_CENTER *WATER_OIL\n"},
    {"NUMERICAL", "section", "", "", "Numerical controls: time steps, Newton, tolerances, linear solver.",
     "*NUMERICAL\n*DTMAX 30.0\n"},
    {"RUN", "section", "", "", "Schedule data: wells, controls, report times (*DATE / *TIME).",
     "*RUN\n*DATE 2025 1 1\n"},
    {"TITLE1", "IO", "", "", "Case title.", "*TITLE1 'my case'\n"},
    {"INUNIT", "IO", "", "",
     "Input unit system: *FIELD (psi, ft, bbl, F), *METRIC (bar, m, m3, C), *SI (kPa, m, m3, C) or *LAB.",
     "*INUNIT *METRIC\n"},
    {"RADIAL", "GRID", "", "",
     "Radial grid of rings and sectors around a well: *GRID *RADIAL nr ntheta nz with *RW.",
     "*GRID *RADIAL 10 10 3 *RW 0.25\n"},
    {"KDIR", "GRID", "", "", "Direction of the layer index: *DOWN (k = 1 on top) or *UP.", "*KDIR *DOWN\n"},
    {"DI", "GRID", "*CON | *IVAR | *JVAR | *KVAR | *ALL values, cell by cell", "length",
     "Cell sizes in I [ft | m]: *CON, *IVAR, *ALL.", "*DI *CON 100.0\n"},
    {"DJ", "GRID", "*CON | *IVAR | *JVAR | *KVAR | *ALL values, cell by cell", "length",
     "Cell sizes in J [ft | m]: *CON, *JVAR, *ALL.", "*DJ *CON 100.0\n"},
    {"DK", "GRID", "*CON | *IVAR | *JVAR | *KVAR | *ALL values, cell by cell", "length",
     "Cell thicknesses in K [ft | m]: *CON, *KVAR, *ALL.", "*DK *KVAR 20 30 50\n"},
    {"DEPTH", "GRID", "", "", "Depth of one reference cell: *DEPTH *TOP i j k depth.",
     "*DEPTH *TOP 1 1 1 8325.0\n"},
    {"DTOP", "GRID", "", "", "Depth of the top of every column of cells (nx*ny values).",
     "*DTOP 100*8325.0\n"},
    {"POR", "GRID", "*CON | *IVAR | *JVAR | *KVAR | *ALL values, cell by cell", "",
     "Porosity (fraction): *CON, *KVAR, *ALL.", "*POR *CON 0.25\n"},
    {"PERMI", "GRID", "*CON | *IVAR | *JVAR | *KVAR | *ALL values, cell by cell", "permeability",
     "Permeability in I [mD].", "*PERMI *CON 100.0\n"},
    {"PERMJ", "GRID", "*CON | *IVAR | *JVAR | *KVAR | *ALL values, cell by cell", "permeability",
     "Permeability in J [mD]; *EQUALSI copies PERMI.", "*PERMJ *EQUALSI\n"},
    {"PERMK", "GRID", "*CON | *IVAR | *JVAR | *KVAR | *ALL values, cell by cell", "permeability",
     "Permeability in K [mD]; *EQUALSI * factor scales PERMI.", "*PERMK *EQUALSI * 0.1\n"},
    {"NETGROSS", "GRID", "*CON | *IVAR | *JVAR | *KVAR | *ALL values, cell by cell", "",
     "Net-to-gross ratio, multiplies pore volume and horizontal transmissibility.", "*NETGROSS *CON 0.9\n"},
    {"NULL", "GRID", "*CON | *IVAR | *JVAR | *KVAR | *ALL values, cell by cell", "",
     "Null-block flags: 0 makes a cell inactive.", "*NULL *CON 1\n"},
    {"CPOR", "GRID", "", "compressibility", "Rock compressibility [1/psi | 1/kPa].", "*CPOR 3.0E-6\n"},
    {"PRPOR", "GRID", "", "pressure",
     "Reference pressure of the rock compressibility and porosity [psi | kPa].", "*PRPOR 14.7\n"},
    {"PORMODEL", "GRID", "", "", "Porosity model: *LINEAR (default) or *EXPONENTIAL in the pressure change.",
     "*PORMODEL *EXPONENTIAL\n"},
    {"RTYPE", "GRID", "*CON | *IVAR | *JVAR | *KVAR | *ALL values, cell by cell", "",
     "Rock type (relative-permeability region, *RPT number) of every cell.", "*RTYPE *CON 1\n"},
    {"PTYPE", "GRID", "*CON | *IVAR | *JVAR | *KVAR | *ALL values, cell by cell", "",
     "PVT region of every cell.", "*PTYPE *CON 1\n"},
    {"DUALPOR", "GRID", "", "", "Dual-porosity model: matrix and fracture continua, fracture flow only.",
     "*DUALPOR\n*DIFRAC *CON 10.0\n*DJFRAC *CON 10.0\n*DKFRAC *CON 10.0\n"},
    {"DUALPERM", "GRID", "", "", "Dual-permeability model: flow in the matrix and the fractures.",
     "*DUALPERM\n*DIFRAC *CON 10.0\n*DJFRAC *CON 10.0\n*DKFRAC *CON 10.0\n"},
    {"SIGMA", "GRID", "*CON | *IVAR | *JVAR | *KVAR | *ALL values, cell by cell", "shape factor",
     "Shape factor of the matrix-fracture transfer [1/ft2 | 1/m2].", "*SIGMA *CON 0.04\n"},
    {"DIFRAC", "GRID", "*CON | *IVAR | *JVAR | *KVAR | *ALL values, cell by cell", "length",
     "Fracture spacing in I [ft | m]; gives the shape factor with *DJFRAC and *DKFRAC.",
     "*DIFRAC *CON 10.0\n"},
    {"GRAVDR", "GRID", "", "", "Matrix-fracture gravity drainage of dual-porosity cases.", "*GRAVDR\n"},
    {"THCONR", "GRID", "*CON | *IVAR | *JVAR | *KVAR | *ALL values, cell by cell", "thermal conductivity",
     "Rock thermal conductivity [Btu/(ft day F) | J/(m day C)].", "*THCONR *CON 24.0\n"},
    {"HLOSSPROP", "GRID", "", "",
     "Heat loss to the over- and underburden: *OVERBUR / *UNDERBUR heat capacity and conductivity.",
     "*HLOSSPROP *OVERBUR 35.0 24.0 *UNDERBUR 35.0 24.0\n"},
    {"HLOSST", "GRID", "", "temperature", "Far-field temperature of the heat-loss model [F | C].",
     "*HLOSST 100.0\n"},
    {"PVT", "MODEL", "", "", "Black-oil PVT table of one region: p, Rs, Bo, Eg, visc_o, visc_g.",
     "*PVT 1\n  14.7 1.0 1.062 6.0 1.04 0.008\n  4014.7 1270.0 1.695 1233.0 0.51 0.0268\n"},
    {"PVTO", "MODEL", "", "",
     "Live-oil table: Rs, p, Bo, visc; each Rs row ends with '/', the table with '/'.",
     "*PVTO\n  1 14.7 1.062 1.04 /\n  1270 4014.7 1.695 0.51\n       9014.7 1.579 0.74 /\n/\n"},
    {"PVDG", "MODEL", "", "", "Dry-gas table: p, Eg (gas expansion factor), gas viscosity.",
     "*PVDG\n  14.7 6.0 0.008\n  9014.7 2590.7 0.047\n"},
    {"DENSITY", "MODEL", "", "density", "Surface density of *OIL, *WATER or *GAS [lb/ft3 | kg/m3].",
     "*DENSITY *OIL 53.66\n"},
    {"BWI", "MODEL", "", "", "Water formation volume factor at the reference pressure *REFPW.",
     "*BWI 1.038\n"},
    {"CW", "MODEL", "", "compressibility", "Water compressibility [1/psi | 1/kPa].", "*CW 3.22E-6\n"},
    {"REFPW", "MODEL", "", "pressure", "Reference pressure of the water properties [psi | kPa].",
     "*REFPW 4017.55\n"},
    {"VWI", "MODEL", "", "viscosity", "Water viscosity at the reference pressure [cP].", "*VWI 0.318\n"},
    {"CVW", "MODEL", "", "compressibility", "Pressure dependence of the water viscosity [1/psi | 1/kPa].",
     "*CVW 0.0\n"},
    {"NC", "MODEL", "", "", "Number of components of the compositional (EOS) model.", "*NC 3\n"},
    {"COMPNAME", "MODEL", "", "", "Component names, one per component.", "*COMPNAME 'C1' 'C4' 'C10'\n"},
    {"TCRIT", "MODEL", "", "temperature", "Critical temperatures of the components [K].",
     "*TCRIT 190.6 425.2 617.7\n"},
    {"PCRIT", "MODEL", "", "pressure", "Critical pressures of the components [atm].",
     "*PCRIT 45.4 37.5 20.8\n"},
    {"VCRIT", "MODEL", "", "molar volume", "Critical volumes of the components [m3/kmol].",
     "*VCRIT 0.099 0.255 0.603\n"},
    {"AC", "MODEL", "", "", "Acentric factors of the components.", "*AC 0.008 0.193 0.49\n"},
    {"MW", "MODEL", "", "molar mass", "Molecular weights of the components [g/mol].",
     "*MW 16.04 58.12 142.29\n"},
    {"BIN", "MODEL", "", "", "Binary interaction coefficients, lower triangle row by row.",
     "*BIN\n  0.0\n  0.0 0.0\n"},
    {"TRES", "MODEL", "", "temperature", "Reservoir temperature of an isothermal case [F | C].",
     "*TRES 160.0\n"},
    {"NOWATER", "MODEL", "", "", "The compositional case has no water phase.", "*NOWATER\n"},
    {"SALINITY", "MODEL", "", "", "Brine salinity of the CO2-storage model (NaCl mass fraction or molality).",
     "*SALINITY 0.1\n"},
    {"CO2SOL", "MODEL", "", "", "CO2 dissolves in the brine (CO2 storage); *OFF switches it off.",
     "*CO2SOL *ON\n"},
    {"H2OVAP", "MODEL", "", "", "Water vaporises into the CO2-rich phase (CO2 storage).", "*H2OVAP *ON\n"},
    {"DIFFUSION", "MODEL", "", "diffusivity",
     "Molecular diffusion coefficient per phase: *WATER, *OIL, *GAS [ft2/day | m2/day].",
     "*DIFFUSION *WATER 1.0E-5\n"},
    {"THERMAL", "MODEL", "", "", "Solve the energy equation (temperature as an unknown).", "*THERMAL\n"},
    {"SPECHEAT", "MODEL", "", "", "Specific heats against temperature: rows T, cv_oil, cv_water, cv_gas.",
     "*SPECHEAT\n  60.0 0.5 1.0 0.25\n  600.0 0.6 1.1 0.3\n"},
    {"SPECROCK", "MODEL", "", "", "Rock heat capacity table: temperature and volumetric heat capacity.",
     "*SPECROCK\n  60.0 35.0\n  600.0 40.0\n"},
    {"WATDENT", "MODEL", "", "",
     "Thermal expansion of the water density: reference temperature (absolute), c1, c2.",
     "*WATDENT 520.0 3.0E-4 0.0\n"},
    {"OILDENT", "MODEL", "", "",
     "Thermal expansion of the oil density: reference temperature (absolute), c1, c2.",
     "*OILDENT 520.0 4.0E-4 0.0\n"},
    {"OILVISCT", "MODEL", "", "viscosity", "Oil viscosity against temperature table: T, viscosity [cP].",
     "*OILVISCT\n  100.0 1000.0\n  500.0 5.0\n"},
    {"WATVISCT", "MODEL", "", "viscosity", "Water viscosity against temperature table: T, viscosity [cP].",
     "*WATVISCT\n  100.0 0.7\n  500.0 0.1\n"},
    {"VISCREF", "MODEL", "", "", "Reference pressure and gas-oil ratio of the viscosity-temperature tables.",
     "*VISCREF 14.7 0.0\n"},
    {"KVTHERMAL", "MODEL", "", "",
     "K-value thermal model: ncomp, components in the gas, in the oil and the water (1).",
     "*MODEL *KVTHERMAL 3 3 2 1\n"},
    {"CMM", "MODEL", "", "molar mass", "Molar masses of the K-value components [kg/mol].",
     "*CMM 0.018 0.5 0.016\n"},
    {"KV1", "MODEL", "", "", "First coefficient of the K-value correlation of every component.",
     "*KV1 0 0 0\n"},
    {"KV4", "MODEL", "", "", "Fourth coefficient of the K-value correlation of every component.",
     "*KV4 0 0 0\n"},
    {"KV5", "MODEL", "", "", "Fifth coefficient of the K-value correlation of every component.",
     "*KV5 0 0 0\n"},
    {"MOLDEN", "MODEL", "", "molar concentration", "Liquid molar densities of the components [mol/m3].",
     "*MOLDEN 55500 2000 0\n"},
    {"MASSDEN", "MODEL", "", "density", "Liquid mass densities of the components [kg/m3].",
     "*MASSDEN 1000 950 0\n"},
    {"CP", "MODEL", "", "compressibility", "Liquid compressibilities of the components [1/kPa].",
     "*CP 4.5E-7 7.0E-7 0\n"},
    {"CT1", "MODEL", "", "thermal expansion",
     "Liquid thermal expansion coefficients of the components [1/C].", "*CT1 2.0E-4 6.0E-4 0\n"},
    {"AVISC", "MODEL", "", "viscosity", "Liquid viscosity correlation coefficient A of the components [cP].",
     "*AVISC 0.0047 0.005 0\n"},
    {"BVISC", "MODEL", "", "temperature", "Liquid viscosity correlation coefficient B of the components [K].",
     "*BVISC 1515 4000 0\n"},
    {"CPL1", "MODEL", "", "molar heat capacity",
     "Liquid heat capacity coefficient of the components [J/(mol C)].", "*CPL1 75 500 0\n"},
    {"CPG1", "MODEL", "", "molar heat capacity",
     "Gas heat capacity coefficient of the components [J/(mol C)].", "*CPG1 33 300 35\n"},
    {"HVR", "MODEL", "", "", "Vaporisation enthalpy coefficient of the components.", "*HVR 4.7E3 0 0\n"},
    {"EV", "MODEL", "", "", "Vaporisation enthalpy exponent of the components.", "*EV 0.38 0.38 0.38\n"},
    {"AVG", "MODEL", "", "viscosity", "Gas viscosity correlation coefficient A of the components [cP].",
     "*AVG 1.0E-4 1.0E-4 1.0E-4\n"},
    {"BVG", "MODEL", "", "", "Gas viscosity correlation exponent B of the components.", "*BVG 1.0 1.0 1.0\n"},
    {"PRSR", "MODEL", "", "pressure", "Reference pressure of the component properties [kPa].",
     "*PRSR 101.325\n"},
    {"TEMR", "MODEL", "", "temperature", "Reference temperature of the component properties [C].",
     "*TEMR 25.0\n"},
    {"MFRAC_OIL", "INITIAL", "", "", "Initial mole fraction of a component in the oil phase.",
     "*MFRAC_OIL 'HEAVY' *CON 0.7\n"},
    {"MFRAC_GAS", "INITIAL", "", "", "Initial mole fraction of a component in the gas phase.",
     "*MFRAC_GAS 'LIGHT' *CON 1.0\n"},
    {"SG", "INITIAL", "*CON | *IVAR | *JVAR | *KVAR | *ALL values, cell by cell", "",
     "Initial gas saturation of every cell (with *USER_INPUT).", "*SG *CON 0.0\n"},
    {"POLYMER", "MODEL", "", "", "Polymer flooding: a polymer concentration is solved for.", "*POLYMER\n"},
    {"PLYVISC", "MODEL", "", "density",
     "Polymer viscosity table: concentration [lb/stb | kg/m3], viscosity multiplier.",
     "*PLYVISC\n  0.0 1.0\n  1.0 10.0\n"},
    {"PLYADS", "MODEL", "", "", "Polymer adsorption table: concentration, adsorbed mass per rock mass.",
     "*PLYADS\n  0.0 0.0\n  1.0 1.0E-5\n"},
    {"PLYROCK", "MODEL", "", "",
     "Polymer rock data: dead pore space, residual resistance factor, rock density, adsorption index, "
     "maximum adsorption.",
     "*PLYROCK 0.1 1.5 2650.0 1 1.0E-5\n"},
    {"PLYMAX", "MODEL", "", "", "Maximum polymer and salt concentrations of the mixing model.",
     "*PLYMAX 3.0 0.0\n"},
    {"PLMIXPAR", "MODEL", "", "", "Todd-Longstaff mixing parameter of polymer and water (0 to 1).",
     "*PLMIXPAR 1.0\n"},
    {"PLYSHLOG", "MODEL", "", "",
     "Polymer shear thinning: reference concentration, salinity, temperature, then "
     "velocity and viscosity-factor rows.",
     "*PLYSHLOG 1.0\n  0.01 1.0\n  10.0 0.5\n"},
    {"PLYSALT", "MODEL", "", "", "Salt dependence of the polymer viscosity: betaP, Sp, reference salinity.",
     "*PLYSALT 1.5 -0.5 0.1\n"},
    {"SURFACTANT", "MODEL", "", "", "Surfactant flooding: a surfactant concentration is solved for.",
     "*SURFACTANT\n"},
    {"SURFST", "MODEL", "", "interfacial tension",
     "Water-oil surface tension against surfactant concentration [dyne/cm].",
     "*SURFST\n  0.0 30.0\n  1.0 0.01\n"},
    {"SURFVISC", "MODEL", "", "viscosity", "Water viscosity against surfactant concentration [cP].",
     "*SURFVISC\n  0.0 0.5\n  1.0 1.0\n"},
    {"ALKALINE", "MODEL", "", "", "Alkaline flooding: an alkali concentration is solved for.", "*ALKALINE\n"},
    {"ALSURFST", "MODEL", "", "", "Surface-tension multiplier against alkali concentration.",
     "*ALSURFST\n  0.0 1.0\n  1.0 0.5\n"},
    {"GEOCHEM", "MODEL", "", "",
     "Geochemistry: aqueous species, minerals and exchange with a PHREEQC database.", "*GEOCHEM\n"},
    {"GCDATABASE", "MODEL", "", "", "PHREEQC-format thermodynamic database of the geochemistry.",
     "*GCDATABASE 'phreeqc.dat'\n"},
    {"GCELEMENTS", "MODEL", "", "", "Elements (components) transported by the geochemistry.",
     "*GCELEMENTS 'Ca' 'Cl' 'Na'\n"},
    {"GCEQPHASES", "MODEL", "", "", "Equilibrium mineral phases with their saturation indices.",
     "*GCEQPHASES\n  'Calcite' 0.0\n"},
    {"GCEXCHANGE", "MODEL", "", "", "Ion-exchange sites of the rock.", "*GCEXCHANGE 'X' 0.01\n"},
    {"GCSOLUTION", "MODEL", "", "", "A named water composition: temperature, pH and element totals.",
     "*GCSOLUTION 'FORMATION' *TEMP 60.0 *PH 7.0\n  'Na' 0.1\n  'Cl' 0.1\n"},
    {"GCSOLVENT", "MODEL", "", "", "Name of the solvent (water) species.", "*GCSOLVENT 'H2O'\n"},
    {"GCPCHEM", "MODEL", "", "", "Activity and charge-balance options of the geochemistry.",
     "*GCPCHEM *DAVIES\n"},
    {"GCDIFFC", "MODEL", "", "diffusivity", "Diffusion coefficient of the aqueous species [m2/s].",
     "*GCDIFFC 1.0E-9\n"},
    {"GCKINETIC", "MODEL", "", "", "Kinetically controlled mineral reactions.", "*GCKINETIC\n  'Calcite'\n"},
    {"GCKINRATE", "MODEL", "", "",
     "Rate law parameters of a kinetic mineral: rate constant, surface area, exponents.",
     "*GCKINRATE 'Calcite' 1.0E-9 100.0 1.0 1.0\n"},
    {"RPT", "ROCKFLUID", "", "", "Starts the tables of one rock type (relative-permeability region).",
     "*RPT 1\n"},
    {"SWT", "ROCKFLUID", "", "", "Water-oil table: Sw, krw, krow, Pcow.",
     "*SWT\n  0.2 0.0 1.0 0.0\n  0.8 0.6 0.0 0.0\n"},
    {"SLT", "ROCKFLUID", "", "", "Liquid-gas table: Sl, krg, krog, Pcog.",
     "*SLT\n  0.3 0.8 0.0 0.0\n  1.0 0.0 1.0 0.0\n"},
    {"SGT", "ROCKFLUID", "", "", "Gas-oil table: Sg, krg, krog, Pcog.",
     "*SGT\n  0.0 0.0 1.0 0.0\n  0.7 0.8 0.0 0.0\n"},
    {"KROIL", "ROCKFLUID", "", "", "Three-phase oil relative permeability: *STONE1, *STONE2 or *SEGREGATED.",
     "*KROIL *STONE2\n"},
    {"SURFCAPD", "ROCKFLUID", "", "", "Residual saturations against capillary number for surfactant floods.",
     "*SURFCAPD\n  -7.0 0.0\n  -3.0 1.0\n"},
    {"SURFADS", "ROCKFLUID", "", "",
     "Surfactant adsorption table: concentration, adsorbed mass per rock mass.",
     "*SURFADS\n  0.0 0.0\n  1.0 1.0E-4\n"},
    {"SURFROCK", "ROCKFLUID", "", "", "Surfactant rock data: adsorption index and rock density.",
     "*SURFROCK 1 2650.0\n"},
    {"ALKADS", "ROCKFLUID", "", "", "Alkali adsorption table: concentration, adsorbed mass per rock mass.",
     "*ALKADS\n  0.0 0.0\n  1.0 1.0E-4\n"},
    {"ALKROCK", "ROCKFLUID", "", "", "Alkali rock data: adsorption index.", "*ALKROCK 1\n"},
    {"GCWETTAB", "ROCKFLUID", "", "",
     "Wettability alteration of low-salinity floods: driver and interpolation rows.",
     "*GCWETTAB *DLE 2\n  0.0 0.0\n  1.0 1.0\n"},
    {"VERTICAL", "INITIAL", "", "",
     "Vertical equilibrium: *BLOCK_CENTER with *WATER_OIL, *WATER_GAS or *WATER_OIL_GAS.",
     "*VERTICAL *BLOCK_CENTER *WATER_OIL_GAS\n"},
    {"REFPRES", "INITIAL", "", "pressure", "Pressure at the reference depth [psi | kPa].",
     "*REFPRES 4800.0\n"},
    {"REFDEPTH", "INITIAL", "", "length", "Reference depth of the equilibrium [ft | m].",
     "*REFDEPTH 8400.0\n"},
    {"DWOC", "INITIAL", "", "length", "Depth of the water-oil contact [ft | m].", "*DWOC 8450.0\n"},
    {"DGOC", "INITIAL", "", "length", "Depth of the gas-oil contact [ft | m].", "*DGOC 8300.0\n"},
    {"PB", "INITIAL", "*CON | *IVAR | *JVAR | *KVAR | *ALL values, cell by cell", "pressure",
     "Bubble-point pressure of every cell [psi | kPa].", "*PB *CON 4014.7\n"},
    {"USER_INPUT", "INITIAL", "", "", "Initial state given cell by cell (*PRES, *SW, *SO, ...).",
     "*USER_INPUT\n*PRES *CON 4800.0\n*SW *CON 0.2\n"},
    {"TEMPER", "INITIAL", "", "temperature", "Initial temperature of every cell [F | C].",
     "*TEMPER *CON 160.0\n"},
    {"TEMPVD", "MODEL", "", "", "Initial temperature against depth table: depth, temperature.",
     "*TEMPVD\n  8000.0 150.0\n  9000.0 170.0\n"},
    {"GCINITSOL", "INITIAL", "", "", "The named solution that fills the cells at the start.",
     "*GCINITSOL 'FORMATION'\n"},
    {"GCUNITS", "INITIAL", "", "", "Concentration units of the geochemistry input.", "*GCUNITS *MOL_KGW\n"},
    {"GCMINERAL", "INITIAL", "", "molar concentration",
     "Initial amount of a mineral [mol per litre of pore volume].", "*GCMINERAL 'Calcite' 0.1\n"},
    {"GCCEC", "INITIAL", "", "", "Cation exchange capacity of the rock.", "*GCCEC 0.01\n"},
    {"DTMAX", "NUMERICAL", "", "time", "Largest time step [days].", "*DTMAX 30.0\n"},
    {"DTMIN", "NUMERICAL", "", "time", "Smallest time step [days].", "*DTMIN 1.0E-6\n"},
    {"MAXSTEPS", "NUMERICAL", "", "", "Largest number of time steps of the run.", "*MAXSTEPS 100000\n"},
    {"NEWTONCYC", "NUMERICAL", "", "", "Largest number of Newton iterations of a time step.",
     "*NEWTONCYC 12\n"},
    {"BACKTRACK", "NUMERICAL", "", "", "Line search on the Newton updates.", "*BACKTRACK\n"},
    {"NORM", "NUMERICAL", "", "pressure", "Typical changes per step: *PRESS [psi | kPa], *SATUR, *TEMP.",
     "*NORM *PRESS 200.0 *SATUR 0.2\n"},
    {"CNVTOL", "NUMERICAL", "", "", "Convergence tolerance of the scaled residuals.", "*CNVTOL 0.001\n"},
    {"MBTOL", "NUMERICAL", "", "", "Material-balance tolerance.", "*MBTOL 1.0E-7\n"},
    {"SOLVER", "NUMERICAL", "", "", "Linear solver: *CPR (iterative, default) or *DIRECT.", "*SOLVER *CPR\n"},
    {"THREADS", "NUMERICAL", "", "", "Number of CPU threads of the run.", "*THREADS 4\n"},
    {"DATE", "RUN", "", "", "Report date: year month day.", "*DATE 2025 2 1\n"},
    {"TIME", "RUN", "", "time", "Report time [days from the start].", "*TIME 30.0\n"},
    {"DTWELL", "RUN", "", "time", "First time step after a well change [days].", "*DTWELL 0.1\n"},
    {"WELL", "RUN", "", "", "Defines a well: *WELL 'name'.", "*WELL 'P1'\n"},
    {"PRODUCER", "RUN", "", "", "Makes the named wells producers.",
     "*PRODUCER 'P1'\n*OPERATE *MIN *BHP 1000.0\n"},
    {"INJECTOR", "RUN", "", "", "Makes the named wells injectors.",
     "*INJECTOR 'I1'\n*INCOMP *WATER\n*OPERATE *MAX *STW 500.0\n"},
    {"INCOMP", "RUN", "", "", "Injected fluid of the current injector: *WATER, *GAS, *OIL, *SOLVENT.",
     "*INCOMP *WATER\n"},
    {"OPERATE", "RUN", "", "", "Constraint: *MAX|*MIN *STO|*STW|*STG|*STL|*BHP|*BHF|*MASS value.",
     "*OPERATE *MAX *STW 1000.0\n"},
    {"GEOMETRY", "RUN", "", "",
     "Well geometry for *PERF *GEO: direction, radius, geometric factor, fraction, skin.",
     "*GEOMETRY *K 0.25 0.37 1.0 0.0\n"},
    {"PERF", "RUN", "", "", "Perforations: *PERF *GEO|*WI 'well' then rows i j k ff.",
     "*PERF *GEO 'P1'\n  1 1 1 1.0\n"},
    {"SHUTIN", "RUN", "", "", "Shuts the named wells.", "*SHUTIN 'P1'\n"},
    {"OPEN", "RUN", "", "", "Opens the named wells again.", "*OPEN 'P1'\n"},
    {"ALTER", "RUN", "", "", "New value of the first constraint of the named wells.",
     "*ALTER 'P1'\n  500.0\n"},
    {"BHPDEPTH", "RUN", "", "length", "Reference depth of the bottom-hole pressure of a well [ft | m].",
     "*BHPDEPTH 'P1' 8400.0\n"},
    {"TINJW", "RUN", "", "temperature", "Temperature of the injected fluid [F | C].", "*TINJW 450.0\n"},
    {"QUAL", "RUN", "", "", "Steam quality of the injected water (0 to 1).", "*QUAL 0.7\n"},
    {"INJMOB", "RUN", "", "", "Mobility of injector connections: *TOTAL (cell total mobility) or *FLUID.",
     "*INJMOB *TOTAL\n"},
    {"WPOLYMER", "RUN", "", "", "Polymer concentration of the water injected by a well.",
     "*WPOLYMER 'I1' 1.0\n"},
    {"WSURFACT", "RUN", "", "", "Surfactant concentration of the water injected by a well.",
     "*WSURFACT 'I1' 0.5\n"},
    {"WALKALIN", "RUN", "", "", "Alkali concentration of the water injected by a well.",
     "*WALKALIN 'I1' 0.5\n"},
    {"GCINJSOL", "RUN", "", "", "Named solution injected by the listed wells.",
     "*GCINJSOL 'I1' 'SEAWATER'\n"},
    {"STOP", "RUN", "", "", "End of the schedule.", "*STOP\n"},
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
